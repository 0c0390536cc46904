/*
 * Sends presses and releases of one key to an X window through its own display connection, and
 * reads the server's clock. The constructor opens the display and looks up the key's keycode. Send
 * and ServerTime use both without checking, so Ok must hold before either is called. The
 * destructor closes the connection.
 */
#include "x11_keys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// XKeysymToKeycode gives 0 when no key yields the keysym, which leaves Ok false.
X11Keys::X11Keys(unsigned long keysym) {
  Display *dpy = XOpenDisplay(nullptr);
  m_pDisplay = dpy;
  if (dpy) m_nKeycode = XKeysymToKeycode(dpy, keysym);
}

X11Keys::~X11Keys() {
  if (m_pDisplay) XCloseDisplay(static_cast<Display *>(m_pDisplay));
}

void X11Keys::Send(unsigned long window, bool press, unsigned long at, bool shift) {
  auto *dpy = static_cast<Display *>(m_pDisplay);
  XEvent ev{};
  ev.xkey.type = press ? KeyPress : KeyRelease;
  ev.xkey.display = dpy;
  ev.xkey.window = window;
  ev.xkey.root = DefaultRootWindow(dpy);
  ev.xkey.subwindow = None;
  ev.xkey.time = at;
  ev.xkey.x = ev.xkey.y = 10;
  ev.xkey.x_root = ev.xkey.y_root = 10;
  ev.xkey.keycode = m_nKeycode;
  ev.xkey.state = shift ? ShiftMask : 0;
  ev.xkey.same_screen = True;
  XSendEvent(dpy, window, True, press ? KeyPressMask : KeyReleaseMask, &ev);
  XFlush(dpy);
}

// Writing an empty property on a 1-by-1 window makes the server send a PropertyNotify stamped with
// its time. XWindowEvent blocks until that event arrives.
unsigned long X11Keys::ServerTime() {
  auto *dpy = static_cast<Display *>(m_pDisplay);
  const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, w, PropertyChangeMask);
  const Atom atom = XInternAtom(dpy, "RIDIRI_TEST_TIME", False);
  XChangeProperty(dpy, w, atom, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char *>(""), 0);
  XEvent ev{};
  XWindowEvent(dpy, w, PropertyChangeMask, &ev);
  XDestroyWindow(dpy, w);
  XFlush(dpy);
  return ev.xproperty.time;
}
