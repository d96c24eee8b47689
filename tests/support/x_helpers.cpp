/*
 * Drives and watches other programs' X11 windows for tests: it finds a window by process, sends it
 * synthetic input, resizes it, reads its pixels, and runs private Xvfb servers. The window helpers
 * take their connection from display(), which prefers the one opened by XHelp_useDisplay and
 * otherwise opens $DISPLAY on first use. Starting a server does not switch to it: a test calls
 * XHelp_startServer, passes the resulting name to XHelp_useDisplay, works on its windows, then
 * calls XHelp_stopServer. The connections live in one static record without a lock, so calls must
 * not overlap across threads.
 */
#include "x_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The connection of $DISPLAY is opened once; a private one replaces it
// while XHelp_useDisplay points at a server of the test's own.
struct XHelpState {
    Display*    shared;       // $DISPLAY, opened on first use
    bool        sharedTried;  // the open of $DISPLAY was attempted
    Display*    own;          // the display named by XHelp_useDisplay, or null
    std::string ownName;      // its name
};

static XHelpState s_xhelp;

// A window that went away between a look-up and a request (a program that
// ended) must fail that request, not end the test process as Xlib's default
// handler would.
static int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A server can refuse a client for a moment while many come and go: a
// refused connection is tried again a few times over about a second, and
// the last failure names the display.
static Display* openPatiently(const char* name) {
    // Six attempts with five pauses of 200 ms between them, so a dead display costs about one
    // second of waiting.
    for (int attempt = 0; attempt < 6; attempt++) {
        if (attempt > 0) {
            timespec ts{0, 200000000L};
            nanosleep(&ts, nullptr);
        }
        if (Display* d = XOpenDisplay(name)) return d;
    }
    const char* shown = name ? name : getenv("DISPLAY");
    fprintf(stderr, "x_helpers: cannot open display %s after 6 attempts\n", shown ? shown : "(unset)");
    return nullptr;
}

static Display* display() {
    if (s_xhelp.own) return s_xhelp.own;
    // The attempt is remembered even when it fails, so later calls return null at once instead of
    // repeating the second of retries.
    if (!s_xhelp.sharedTried) {
        s_xhelp.sharedTried = true;
        s_xhelp.shared = openPatiently(nullptr);
        XSetErrorHandler(ignoreXError);
    }
    return s_xhelp.shared;
}

static long windowPid(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    // Absent or differently typed properties give a count of 0, which leaves the pid at -1.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success && data) {
        // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits,
        // hence the cast.
        if (count == 1) pid = *(long*)data;
        XFree(data);
    }
    return pid;
}

std::string XHelp_windowClass(unsigned long window) {
    Display* d = display();
    XClassHint hint;
    // On success both strings belong to the caller, so the class part is freed below although only
    // the name part is returned.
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
    // Only direct children of the root are examined, and the first match ends the loop. XQueryTree
    // lists them bottom to top, so the lowest matching window wins.
    for (unsigned i = 0; i < n && !info.id; i++) {
        if (windowPid(d, children[i]) != pid) continue;
        XWindowAttributes a;
        XGetWindowAttributes(d, children[i], &a);
        // A window that exists but is not mapped yet is skipped, so a caller waiting for a program
        // to appear can repeat the search until id is non-zero.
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

bool XHelp_sendKey(unsigned long window, unsigned long keysym) {
    Display* d = display();
    if (!d || !window) return false;
    XEvent ev;
    // Zeroing leaves the modifier state at 0: the key goes out as if no Shift or Control were
    // held.
    memset(&ev, 0, sizeof ev);
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = window;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.keycode = XKeysymToKeycode(d, (KeySym)keysym);
    ev.xkey.same_screen = True;
    // With propagation on, the event climbs to an ancestor when no client selected key presses on
    // this window. The true returned below means the request was sent, not that the program
    // handled it.
    XSendEvent(d, window, True, KeyPressMask, &ev);
    XFlush(d);
    return true;
}

bool XHelp_sendEscape(unsigned long window) { return XHelp_sendKey(window, XK_Escape); }

bool XHelp_sendMotion(unsigned long window, int x, int y) {
    Display* d = display();
    if (!d || !window) return false;
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xmotion.type = MotionNotify;
    ev.xmotion.display = d;
    ev.xmotion.window = window;
    ev.xmotion.root = DefaultRootWindow(d);
    // Only the window-relative position is filled in; the root coordinates stay 0.
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.same_screen = True;
    XSendEvent(d, window, True, PointerMotionMask, &ev);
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
    // An empty event mask delivers the message to the client that created the window. That program
    // decides how to close; nothing is destroyed from here.
    XSendEvent(d, window, False, NoEventMask, &ev);
    XFlush(d);
    return true;
}

bool XHelp_resizeWindow(unsigned long window, int width, int height) {
    Display* d = display();
    // X rejects a zero size with an error, which ignoreXError would swallow, so it is refused here
    // where the caller can see it.
    if (!d || !window || width < 1 || height < 1) return false;
    XResizeWindow(d, window, (unsigned)width, (unsigned)height);
    XFlush(d);
    return true;
}

// Sends one half of a click; a full click takes one call with press true and another with false.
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
    // The rectangle must lie inside a viewable window. Otherwise the server reports an error,
    // ignoreXError lets the call return null, and the result is empty.
    XImage* img = XGetImage(d, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!img) return out;
    out.resize((size_t)width * height);
    // Row-major order: with width 4, the pixel at x 1, y 2 lands at index 9. The mask drops any
    // bits above the 24 colour bits.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) out[(size_t)y * width + x] = (uint32_t)XGetPixel(img, x, y) & 0xFFFFFF;
    XDestroyImage(img);
    return out;
}

int XHelp_count(const std::vector<uint32_t>& pixels, bool (*pred)(int r, int g, int b)) {
    int n = 0;
    // For example, 0x112233 reaches pred as r 17, g 34, b 51.
    for (uint32_t p : pixels) n += pred((int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF) ? 1 : 0;
    return n;
}

// ---- Private X servers

bool XHelp_useDisplay(const char* name) {
    // The old connection goes first, so when the new open fails the helpers are back on $DISPLAY;
    // callers must check the result.
    if (s_xhelp.own) XCloseDisplay(s_xhelp.own);
    s_xhelp.own = nullptr;
    s_xhelp.ownName.clear();
    if (!name || !*name) return true;
    // Set here too, because a test that only uses a private server never reaches the installation
    // in display().
    XSetErrorHandler(ignoreXError);
    s_xhelp.own = openPatiently(name);
    if (s_xhelp.own) s_xhelp.ownName = name;
    return s_xhelp.own != nullptr;
}

// The child: Xvfb writes its display number to fd `fd` once it listens.
// It ends with the test process, also one killed by a timeout, so that no
// server (nor the program drawing on it) outlives the test.
[[noreturn]] static void execServer(pid_t parent, int fd, int width, int height, const std::string& logPath) {
    // The kernel sends this signal when the thread that forked ends, so the server must be started
    // from a thread that outlives its use.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would ever come; the changed parent
    // pid reveals that case.
    if (getppid() != parent) _exit(127);
    fcntl(fd, F_SETFD, 0);   // the pipe's write end must survive the exec
    if (!logPath.empty()) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
    }
    char fdText[16], screen[48];
    snprintf(fdText, sizeof fdText, "%d", fd);
    snprintf(screen, sizeof screen, "%dx%dx24", width, height);
    // With -displayfd the server picks a free number itself, and -noreset keeps it from resetting
    // when its last client disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", screen, "-nolisten", "tcp",
           "-noreset", (char*)nullptr);
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
}

// Reads the display number up to its line end; -1 on timeout or error.
static int readDisplayNumber(int fd, int timeoutMs) {
    std::string text;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200 ms. The
        // budget covers the whole number, not each byte.
        const long spent = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
        if (spent >= timeoutMs) return -1;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, (int)(timeoutMs - spent));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;   // the server ended before it was ready
        if (c == '\n') break;
        // At most nine digits are accepted, so the value fits an int for atoi.
        if (c < '0' || c > '9' || text.size() > 8) return -1;
        text += c;
    }
    return text.empty() ? -1 : atoi(text.c_str());
}

bool XHelp_startServer(XServer* server, int width, int height, const std::string& logPath,
                       int timeoutMs) {
    // Cleared before anything can fail, so XHelp_stopServer works after any outcome. A server
    // still recorded here would be lost, so stop it first.
    server->pid = -1;
    server->name.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) execServer(parent, fds[1], width, height, logPath);
    // The parent must drop its copy of the write end; otherwise a server that dies early would not
    // show as end of file, and the read would last the full timeout.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    server->pid = pid;
    const int number = readDisplayNumber(fds[0], timeoutMs);
    close(fds[0]);
    if (number < 0) {
        XHelp_stopServer(server);
        return false;
    }
    server->name = ":" + std::to_string(number);
    return true;
}

void XHelp_stopServer(XServer* server) {
    // This must precede the kill: Xlib ends the process when a connection in use loses its server.
    // The match is by exact name, so XHelp_useDisplay should get server->name unchanged.
    if (!server->name.empty() && s_xhelp.ownName == server->name) XHelp_useDisplay(nullptr);
    if (server->pid > 0) {
        kill(server->pid, SIGTERM);
        int status;
        // Polls about 500 times, 10 ms apart, giving the server some five seconds to end by
        // itself. A pid of -1 marks it as reaped.
        for (int waited = 0; waited < 5000; waited += 10) {
            if (waitpid(server->pid, &status, WNOHANG) == server->pid) {
                server->pid = -1;
                break;
            }
            timespec ts{0, 10000000L};
            nanosleep(&ts, nullptr);
        }
        if (server->pid > 0) {
            kill(server->pid, SIGKILL);
            // Blocks until the killed process is collected, so no zombie remains.
            waitpid(server->pid, &status, 0);
        }
    }
    server->pid = -1;
    server->name.clear();
}
