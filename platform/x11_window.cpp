// x11_window.cpp -- the engine's one window: X11 + GLX.
//
// One window per process, kept in s_win. The GL context stays current on it
// from Plat_openWindow until Plat_closeWindow. Events are read without
// waiting; bursts of pointer motion collapse into their latest position.
#include "plat.h"

#include <GL/glx.h>
#include <GL/freeglut.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

struct X11WindowState {
    Display*   display;
    Window     window;
    GLXContext context;
    Colormap   colormap;
    Atom       deleteAtom;    // WM_DELETE_WINDOW
    int        width, height; // client area, pixels
    bool       glutReady;
};

static X11WindowState s_win;

static int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

static void fixSize(Display* dpy, Window w, int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PMinSize | PMaxSize | PPosition | PSize;
    hints->x = 0;
    hints->y = 0;
    hints->width = hints->min_width = hints->max_width = width;
    hints->height = hints->min_height = hints->max_height = height;
    XSetWMNormalHints(dpy, w, hints);
    XFree(hints);
}

static void setSwapIntervalZero(Display* dpy, Window w) {
    typedef void (*SwapExt)(Display*, GLXDrawable, int);
    typedef int (*SwapMesa)(unsigned);
    SwapExt ext = (SwapExt)glXGetProcAddressARB((const GLubyte*)"glXSwapIntervalEXT");
    if (ext) { ext(dpy, w, 0); return; }
    SwapMesa mesa = (SwapMesa)glXGetProcAddressARB((const GLubyte*)"glXSwapIntervalMESA");
    if (mesa) mesa(0);
}

// The class, and the process id that lets tools (and tests) tell this
// program's window from another's.
static void tagWindow(Display* dpy, Window w, const char* wmClass) {
    XClassHint cls;
    cls.res_name = (char*)(wmClass ? wmClass : "Terux");
    cls.res_class = (char*)(wmClass ? wmClass : "Terux");
    XSetClassHint(dpy, w, &cls);
    long pid = (long)getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char*)&pid, 1);
}

void Plat_tagGlutWindow(const char* wmClass) {
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable w = glXGetCurrentDrawable();
    if (!dpy || !w) return;
    tagWindow(dpy, (Window)w, wmClass);
    XFlush(dpy);
}

// Mesa's software renderer frees the memory of each frame's scene and takes
// it again for the next. With glibc's defaults the top of the heap goes back
// to the kernel at every frame and comes back as fresh zeroed pages: half of
// an idle scope's frame was spent in page faults. The heap keeps what it
// has instead (a few tens of megabytes at most).
static void keepFrameMemory() {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

bool Plat_openWindow(int width, int height, const char* title, const char* wmClass) {
    if (s_win.display) return false;
    keepFrameMemory();
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "terux: cannot open the X display (is DISPLAY set?)\n");
        return false;
    }
    int attribs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                     GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* vi = glXChooseVisual(dpy, DefaultScreen(dpy), attribs);
    if (!vi) {
        attribs[8] = GLX_DEPTH_SIZE;   // some servers lack an alpha channel
        attribs[9] = 16;
        attribs[10] = None;
        vi = glXChooseVisual(dpy, DefaultScreen(dpy), attribs);
    }
    if (!vi) {
        fprintf(stderr, "terux: no GLX visual with RGBA8, double buffer and depth on this display\n");
        XCloseDisplay(dpy);
        return false;
    }
    Window root = RootWindow(dpy, vi->screen);
    XSetWindowAttributes swa;
    memset(&swa, 0, sizeof swa);
    swa.colormap = XCreateColormap(dpy, root, vi->visual, AllocNone);
    swa.background_pixel = BlackPixel(dpy, vi->screen);
    swa.border_pixel = 0;
    swa.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     StructureNotifyMask | ExposureMask;
    Window w = XCreateWindow(dpy, root, 0, 0, (unsigned)width, (unsigned)height, 0, vi->depth,
                             InputOutput, vi->visual,
                             CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &swa);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    XFree(vi);
    if (!ctx) {
        fprintf(stderr, "terux: cannot create an OpenGL context\n");
        XDestroyWindow(dpy, w);
        XCloseDisplay(dpy);
        return false;
    }
    XStoreName(dpy, w, title ? title : "");
    tagWindow(dpy, w, wmClass);
    fixSize(dpy, w, width, height);
    Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, w, &del, 1);
    XMapWindow(dpy, w);
    // Wait until the window is mapped, so the first frame is not lost.
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.window == w) break;
    }
    glXMakeCurrent(dpy, w, ctx);
    setSwapIntervalZero(dpy, w);
    glViewport(0, 0, width, height);
    s_win = X11WindowState{dpy, w, ctx, swa.colormap, del, width, height, s_win.glutReady};
    return true;
}

void Plat_closeWindow() {
    if (!s_win.display) return;
    glXMakeCurrent(s_win.display, None, nullptr);
    glXDestroyContext(s_win.display, s_win.context);
    XDestroyWindow(s_win.display, s_win.window);
    XFreeColormap(s_win.display, s_win.colormap);
    XCloseDisplay(s_win.display);
    bool glut = s_win.glutReady;
    s_win = X11WindowState{};
    s_win.glutReady = glut;
}

bool Plat_windowOpen() { return s_win.display != nullptr; }

void Plat_setTitle(const char* title) {
    if (!s_win.display) return;
    XStoreName(s_win.display, s_win.window, title ? title : "");
    XFlush(s_win.display);
}

static bool translate(const XEvent& xe, PlatEvent* ev) {
    *ev = PlatEvent{};
    switch (xe.type) {
    case KeyPress: {
        KeySym sym = XLookupKeysym(const_cast<XKeyEvent*>(&xe.xkey), 0);
        ev->type = sym == XK_Escape ? PlatEventKeyEscape : PlatEventKeyOther;
        return true;
    }
    case ClientMessage:
        if ((Atom)xe.xclient.data.l[0] != s_win.deleteAtom) return false;
        ev->type = PlatEventClose;
        return true;
    case ButtonPress:
    case ButtonRelease:
        if (xe.xbutton.button < 1 || xe.xbutton.button > 3) return false;   // wheel
        ev->type = xe.type == ButtonPress ? PlatEventButtonDown : PlatEventButtonUp;
        ev->button = (int)xe.xbutton.button;
        ev->x = clampInt(xe.xbutton.x, 0, s_win.width - 1);
        ev->y = clampInt(xe.xbutton.y, 0, s_win.height - 1);
        return true;
    case MotionNotify:
        ev->type = PlatEventMotion;
        ev->x = clampInt(xe.xmotion.x, 0, s_win.width - 1);
        ev->y = clampInt(xe.xmotion.y, 0, s_win.height - 1);
        return true;
    default:
        return false;
    }
}

bool Plat_nextEvent(PlatEvent* ev) {
    if (!s_win.display) return false;
    while (XPending(s_win.display) > 0) {
        XEvent xe;
        XNextEvent(s_win.display, &xe);
        if (xe.type == MotionNotify) {
            // Only the latest of consecutive moves matters.
            XEvent next;
            while (XPending(s_win.display) > 0) {
                XPeekEvent(s_win.display, &next);
                if (next.type != MotionNotify) break;
                XNextEvent(s_win.display, &xe);
            }
        }
        if (translate(xe, ev)) return true;
    }
    return false;
}

static Bool isCloseEvent(Display*, XEvent* xe, XPointer) {
    if (xe->type == ClientMessage) return (Atom)xe->xclient.data.l[0] == s_win.deleteAtom;
    return xe->type == KeyPress && XLookupKeysym(&xe->xkey, 0) == XK_Escape;
}

// Looks for the event without taking it: the loop still handles it in turn.
bool Plat_closeRequested() {
    if (!s_win.display) return false;
    XEvent xe;
    if (!XCheckIfEvent(s_win.display, &xe, isCloseEvent, nullptr)) return false;
    XPutBackEvent(s_win.display, &xe);
    return true;
}

void Plat_swapBuffers() {
    if (s_win.display) glXSwapBuffers(s_win.display, s_win.window);
}

void Plat_initGlut() {
    if (s_win.glutReady) return;
    int argc = 1;
    char name[] = "terux";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    s_win.glutReady = true;
}
