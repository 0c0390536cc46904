/*
 * Runs a test desktop: Start launches Xvfb, opens its display, checks for XTEST, then forks
 * openbox and waits until it manages the screen; the display-using methods return false, 0 or
 * empty until then. Clicks and keys go as hand-built XTEST FakeInput requests, window-manager
 * actions as EWMH client messages to the root window, and queries read WM hints and root or window
 * properties. Stop, also run by the destructor, closes the display, then stops openbox and finally
 * Xvfb.
 */
#include "x11_desktop.h"

#include "support/xvfb.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlibint.h defines min and max as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/xtestproto.h>
#undef min
#undef max

namespace {

// Turns the untyped stored pointer back into the Display that XOpenDisplay returned.
Display *Dpy(void *d) { return static_cast<Display *>(d); }


}  // namespace

X11Desktop::~X11Desktop() { Stop(); }

bool X11Desktop::Start(std::string *error) {
  m_xvfb = StartXvfb("1600x1000x24");
  if (!m_xvfb) {
    *error = "Xvfb could not be started (scripts/install-deps.sh installs it)";
    return false;
  }
  // XOpenDisplay(nullptr) opens whatever display DISPLAY names, so this works only if that is the
  // Xvfb just started.
  m_pDisplay = XOpenDisplay(nullptr);
  if (!m_pDisplay) {
    *error = "the display of Xvfb cannot be opened";
    return false;
  }
  int event = 0, err = 0;
  // The major opcode stored here goes into every FakeInput request, which refuses to send while it
  // is negative.
  if (!XQueryExtension(Dpy(m_pDisplay), "XTEST", &m_nXTestOpcode, &event, &err)) {
    *error = "the X server has no XTEST extension";
    return false;
  }

  // The child becomes openbox; if exec fails it exits with 127, which WaitForWindowManager's
  // waitpid sees, ending the wait early instead of after the full 20 s.
  m_openbox = fork();
  if (m_openbox == 0) {
    execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (m_openbox < 0 || !WaitForWindowManager(20000)) {
    *error = "openbox did not take the screen (scripts/install-deps.sh installs it)";
    return false;
  }
  return true;
}

// openbox has taken the screen once the root names its check window, and that window names
// itself (EWMH _NET_SUPPORTING_WM_CHECK).
bool X11Desktop::WaitForWindowManager(int timeoutMs) {
  Display *d = Dpy(m_pDisplay);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  auto readWindow = [&](Window from, Window *out) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Reads a single 32-bit unit, one window id; data is freed whether or not the read matched.
    const bool ok = XGetWindowProperty(d, from, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                       &data) == Success &&
                    type == XA_WINDOW && count == 1 && data;
    if (ok) *out = *reinterpret_cast<Window *>(data);
    if (data) XFree(data);
    return ok;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // openbox has exited: it is reaped here and m_openbox cleared, so Stop finds no child left to
    // stop.
    if (waitpid(m_openbox, &status, WNOHANG) == m_openbox) {
      m_openbox = 0;
      return false;
    }
    Window wm = 0, self = 0;
    // A stale property can name a window that is gone; errors are not fatal meanwhile.
    XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const bool ready = readWindow(DefaultRootWindow(d), &wm) && readWindow(wm, &self) && self == wm;
    // The sync comes before the old handler is restored, so any error the reads caused reaches the
    // silent handler and not Xlib's default one, which ends the process.
    XSync(d, False);
    XSetErrorHandler(previous);
    if (ready) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The display is closed before its server is stopped, and openbox before Xvfb, so no client is
// left on a server that is going away.
void X11Desktop::Stop() {
  if (m_pDisplay) {
    XCloseDisplay(Dpy(m_pDisplay));
    m_pDisplay = nullptr;
  }
  StopChild(m_openbox);
  StopChild(m_xvfb);
}

unsigned long X11Desktop::FocusedWindow() const {
  if (!m_pDisplay) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy(m_pDisplay), &focus, &revert);
  return focus;
}

// XTEST's FakeInput request, written out here: its library's headers are not installed, the
// protocol's are (with libx11-dev).
bool X11Desktop::FakeInput(int type, unsigned detail) {
  Display *dpy = Dpy(m_pDisplay);
  if (!dpy || m_nXTestOpcode < 0) return false;
  // Xlibint's macros: GetReq adds the request to the display's output buffer under the lock;
  // reqType carries the extension's major opcode and xtReqType its minor one.
  LockDisplay(dpy);
  xXTestFakeInputReq *req = nullptr;
  GetReq(XTestFakeInput, req);
  req->reqType = static_cast<CARD8>(m_nXTestOpcode);
  req->xtReqType = X_XTestFakeInput;
  req->type = static_cast<BYTE>(type);
  req->detail = static_cast<BYTE>(detail);
  // CurrentTime here means no delay before the event is played.
  req->time = CurrentTime;
  req->root = 0;
  req->rootX = 0;
  req->rootY = 0;
  req->deviceid = 0;
  UnlockDisplay(dpy);
  SyncHandle();
  // FakeInput sends nothing until flushed, since the buffer only goes out on a flush or sync.
  XFlush(dpy);
  return true;
}

bool X11Desktop::Click(int x, int y) {
  Display *d = Dpy(m_pDisplay);
  if (!d) return false;
  // The pointer is moved to absolute root coordinates and synced, so the press lands at (x, y) and
  // not where the pointer was.
  XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
  // The comma expression runs XSync only after both events were queued, then yields true.
  return FakeInput(ButtonPress, Button1) && FakeInput(ButtonRelease, Button1) && (XSync(d, False), true);
}

bool X11Desktop::Key(unsigned long keysym) {
  Display *d = Dpy(m_pDisplay);
  if (!d) return false;
  const unsigned code = XKeysymToKeycode(d, keysym);
  // A keysym missing from the current keyboard map gives keycode 0, and nothing is sent.
  if (!code) return false;
  return FakeInput(KeyPress, code) && FakeInput(KeyRelease, code) && (XSync(d, False), true);
}

bool X11Desktop::Iconify(unsigned long window) {
  Display *d = Dpy(m_pDisplay);
  if (!d) return false;
  const bool ok = XIconifyWindow(d, window, DefaultScreen(d)) != 0;
  XSync(d, False);
  return ok;
}

bool X11Desktop::SendToRoot(const char *message, long data0, long data1) {
  Display *d = Dpy(m_pDisplay);
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = DefaultRootWindow(d);
  e.xclient.message_type = XInternAtom(d, message, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = data0;
  e.xclient.data.l[1] = data1;
  // EWMH requests go to the root with these two masks, so the window manager, not the root,
  // receives them.
  const bool ok = XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e) != 0;
  XSync(d, False);
  return ok;
}

bool X11Desktop::SwitchDesktop(int desktop) { return SendToRoot("_NET_CURRENT_DESKTOP", desktop, CurrentTime); }

bool X11Desktop::ShowDesktop(bool show) { return SendToRoot("_NET_SHOWING_DESKTOP", show ? 1 : 0, 0); }

bool X11Desktop::DemandsAttention(unsigned long window) const {
  Display *d = Dpy(m_pDisplay);
  if (!d) return false;
  bool urgent = false;
  if (XWMHints *hints = XGetWMHints(d, window)) {
    urgent = (hints->flags & XUrgencyHint) != 0;
    XFree(hints);
  }
  const Atom demands = XInternAtom(d, "_NET_WM_STATE_DEMANDS_ATTENTION", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // Urgent if either the ICCCM urgency hint or the _NET_WM_STATE_DEMANDS_ATTENTION atom among the
  // first 64 state atoms is set.
  if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto *atoms = reinterpret_cast<const Atom *>(data);
    for (unsigned long i = 0; i < count; ++i) urgent |= atoms[i] == demands;
  }
  if (data) XFree(data);
  return urgent;
}

std::vector<unsigned long> X11Desktop::Stacking() const {
  std::vector<unsigned long> out;
  Display *d = Dpy(m_pDisplay);
  if (!d) return out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // Returns up to 1024 managed windows, bottom to top as EWMH orders this list; empty if the
  // property is missing.
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto *windows = reinterpret_cast<const Window *>(data);
    out.assign(windows, windows + count);
  }
  if (data) XFree(data);
  return out;
}

// Returns the child's pid, or 0 for an empty argv or a failed fork; a failed exec shows only as
// the child exiting with 127.
pid_t X11Desktop::StartClient(const std::vector<std::string> &argv) {
  if (argv.empty()) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> args;
    // execvp takes non-const pointers; the strings stay alive in the child's copy of argv until
    // exec replaces it.
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid > 0 ? pid : 0;
}

// A true result means only that the request was sent, not that the window manager gave the window
// focus.
bool X11Desktop::Activate(unsigned long window) {
  Display *d = Dpy(m_pDisplay);
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or taskbar
  e.xclient.data.l[1] = CurrentTime;
  const bool ok = XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e) != 0;
  XSync(d, False);
  return ok;
}
