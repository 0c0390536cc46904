// A desktop for tests: Xvfb with Debian's openbox managing it, and the requests a user's mouse
// and the window manager's taskbar make, sent with Xlib. Apart from the tests because Xlib's
// macros (None, Bool, KeyPress, ...) clash with Qt's names.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class X11Desktop {
 public:
  X11Desktop() = default;
  ~X11Desktop();
  X11Desktop(const X11Desktop &) = delete;
  X11Desktop &operator=(const X11Desktop &) = delete;

  // Starts Xvfb on a free display (DISPLAY then names it) and openbox with its default
  // settings, and waits until openbox has taken the screen. False, with the reason, when
  // either cannot start.
  bool Start(std::string *error);
  void Stop();

  // The window that has the server's keyboard focus (a client window, as openbox focuses it).
  unsigned long FocusedWindow() const;
  // A press and release of the left button at a point of the screen, as a user clicks: the
  // window manager sees it first (XTEST, which Xvfb has built in).
  bool Click(int x, int y);
  // A press and release of a key given by its keysym (0xff0d: Return) to the focused window.
  bool Key(unsigned long keysym);
  // Asks the window manager to minimise `window` (ICCCM WM_CHANGE_STATE, as its title bar's
  // button does; openbox minimises the window's group with it).
  bool Iconify(unsigned long window);
  // Asks the window manager to activate `window` as a taskbar does (_NET_ACTIVE_WINDOW from a
  // pager): a minimised window comes back.
  bool Activate(unsigned long window);
  // Asks the window manager to show desktop `desktop` (0 is the first), as a pager does
  // (EWMH _NET_CURRENT_DESKTOP).
  bool SwitchDesktop(int desktop);
  // Asks the window manager to show the desktop, hiding every window, or to end that (EWMH
  // _NET_SHOWING_DESKTOP).
  bool ShowDesktop(bool show);
  // Whether `window` asks for the user's attention: the ICCCM urgency hint or EWMH's
  // _NET_WM_STATE_DEMANDS_ATTENTION.
  bool DemandsAttention(unsigned long window) const;
  // The managed windows from bottom to top (EWMH _NET_CLIENT_LIST_STACKING).
  std::vector<unsigned long> Stacking() const;

  // Starts another program's X client on the desktop (`argv`, e.g. xmessage). Its process id,
  // or 0 when it cannot start; StopChild ends it.
  static pid_t StartClient(const std::vector<std::string> &argv);

 private:
  bool WaitForWindowManager(int timeoutMs);
  bool FakeInput(int type, unsigned detail);
  bool SendToRoot(const char *message, long data0, long data1);

  void *m_pDisplay = nullptr;
  int m_nXTestOpcode = -1;
  pid_t m_xvfb = 0;
  pid_t m_openbox = 0;
};
