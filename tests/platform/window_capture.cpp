#include "tests/platform/window_capture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform_test {
namespace {

pid_t pidOf(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

Window findWindow(Display* display, Window window, Atom property, pid_t pid) {
    XWindowAttributes attributes;
    if (pidOf(display, window, property) == pid && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable)
        return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = findWindow(display, children[i], property, pid);
    if (children) XFree(children);
    return found;
}

// Other tests open and close windows on the same display: a window that goes while the tree is
// walked is an error Xlib's default handler ends the process for. Here it is only a failed call.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// Opens the display, finds the program's mapped window and runs act(display, window) on it; false
// without a display or window, else act's answer. Errors of windows that go meanwhile are ignored.
template <class Act> bool withWindowOf(pid_t pid, Act act) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto previousHandler = XSetErrorHandler(&ignoreError);
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    const Window window = property ? findWindow(display, DefaultRootWindow(display), property, pid) : 0;
    const bool done = window && act(display, window);
    XSync(display, False); // errors still on their way arrive under this handler
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return done;
}

// The fields pointer motion and button events share, aimed at (x, y) of the window.
template <class Event> void aim(Event& event, int type, Display* display, Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    event.type = type;
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.x = x;
    event.y = y;
    event.x_root = rootX;
    event.y_root = rootY;
    event.same_screen = True;
    event.time = CurrentTime;
}

} // namespace

bool captureWindowOf(pid_t pid, WindowPicture& out) {
    return withWindowOf(pid, [&](Display* display, Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return false;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image) return false;
        out.width = attributes.width;
        out.height = attributes.height;
        out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
                    uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return true;
    });
}

bool focusWindowOf(pid_t pid) {
    return withWindowOf(pid, [](Display* display, Window window) {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        return true;
    });
}

bool focusNoWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool hideWindowOf(pid_t pid) {
    return withWindowOf(pid, [](Display* display, Window window) {
        XUnmapWindow(display, window);
        return true;
    });
}

bool clickWindowOf(pid_t pid, int x, int y) {
    return withWindowOf(pid, [&](Display* display, Window window) {
        XEvent event = {};
        aim(event.xmotion, MotionNotify, display, window, x, y);
        XSendEvent(display, window, True, PointerMotionMask, &event);
        for (const int type : {ButtonPress, ButtonRelease}) {
            event = {};
            aim(event.xbutton, type, display, window, x, y);
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       &event);
        }
        return true;
    });
}

} // namespace platform_test
