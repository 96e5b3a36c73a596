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

} // namespace

bool captureWindowOf(pid_t pid, WindowPicture& out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto previousHandler = XSetErrorHandler(&ignoreError);
    bool captured = false;
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    const Window window = property ? findWindow(display, DefaultRootWindow(display), property, pid) : 0;
    XWindowAttributes attributes;
    if (window && XGetWindowAttributes(display, window, &attributes)) {
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            out.width = attributes.width;
            out.height = attributes.height;
            out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
                        uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
            XDestroyImage(image);
            captured = true;
        }
    }
    XSync(display, False); // errors still on their way arrive under this handler
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return captured;
}

bool focusWindowOf(pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto previousHandler = XSetErrorHandler(&ignoreError);
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    const Window window = property ? findWindow(display, DefaultRootWindow(display), property, pid) : 0;
    if (window) {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return window != 0;
}

bool clickWindowOf(pid_t pid, int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto previousHandler = XSetErrorHandler(&ignoreError);
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    const Window window = property ? findWindow(display, DefaultRootWindow(display), property, pid) : 0;
    if (window) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XEvent event = {};
        event.xmotion.type = MotionNotify;
        event.xmotion.display = display;
        event.xmotion.window = window;
        event.xmotion.root = DefaultRootWindow(display);
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.x_root = rootX;
        event.xmotion.y_root = rootY;
        event.xmotion.same_screen = True;
        event.xmotion.time = CurrentTime;
        XSendEvent(display, window, True, PointerMotionMask, &event);
        for (const int type : {ButtonPress, ButtonRelease}) {
            event = {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow(display);
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.x_root = rootX;
            event.xbutton.y_root = rootY;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            event.xbutton.time = CurrentTime;
            XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       &event);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return window != 0;
}

} // namespace platform_test
