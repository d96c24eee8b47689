#include "x_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstring>

static Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

static long windowPid(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success && data) {
        if (count == 1) pid = *(long*)data;
        XFree(data);
    }
    return pid;
}

std::string XHelp_windowClass(unsigned long window) {
    Display* d = display();
    XClassHint hint;
    if (!d || !XGetClassHint(d, window, &hint)) return "";
    std::string name = hint.res_name ? hint.res_name : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

XWindowInfo XHelp_findWindow(int pid) {
    XWindowInfo info{0, 0, 0, ""};
    Display* d = display();
    if (!d) return info;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return info;
    for (unsigned i = 0; i < n && !info.id; i++) {
        if (windowPid(d, children[i]) != pid) continue;
        XWindowAttributes a;
        XGetWindowAttributes(d, children[i], &a);
        if (a.map_state != IsViewable) continue;
        info.id = children[i];
        info.width = a.width;
        info.height = a.height;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            info.title = name;
            XFree(name);
        }
    }
    if (children) XFree(children);
    return info;
}

bool XHelp_sendEscape(unsigned long window) {
    Display* d = display();
    if (!d || !window) return false;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = window;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.keycode = XKeysymToKeycode(d, XK_Escape);
    ev.xkey.same_screen = True;
    XSendEvent(d, window, True, KeyPressMask, &ev);
    XFlush(d);
    return true;
}

bool XHelp_sendClose(unsigned long window) {
    Display* d = display();
    if (!d || !window) return false;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
    return true;
}

bool XHelp_sendButton(unsigned long window, int x, int y, int button, bool press) {
    Display* d = display();
    if (!d || !window) return false;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xbutton.type = press ? ButtonPress : ButtonRelease;
    ev.xbutton.display = d;
    ev.xbutton.window = window;
    ev.xbutton.root = DefaultRootWindow(d);
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = (unsigned)button;
    ev.xbutton.same_screen = True;
    XSendEvent(d, window, True, press ? ButtonPressMask : ButtonReleaseMask, &ev);
    XFlush(d);
    return true;
}

std::vector<uint32_t> XHelp_grab(unsigned long window, int width, int height) {
    std::vector<uint32_t> out;
    Display* d = display();
    if (!d || !window) return out;
    XImage* img = XGetImage(d, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!img) return out;
    out.resize((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) out[(size_t)y * width + x] = (uint32_t)XGetPixel(img, x, y) & 0xFFFFFF;
    XDestroyImage(img);
    return out;
}

int XHelp_count(const std::vector<uint32_t>& pixels, bool (*pred)(int r, int g, int b)) {
    int n = 0;
    for (uint32_t p : pixels) n += pred((int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF) ? 1 : 0;
    return n;
}
