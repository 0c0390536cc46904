// The X server's key events for one key, sent to a window with Xlib. Apart from the test
// because Xlib's macros (KeyPress, None, Bool, ...) clash with Qt's names.
#pragma once

class X11Keys {
 public:
  // Opens the display named by DISPLAY; `keysym` is the key's X keysym (0xff0d: Return).
  explicit X11Keys(unsigned long keysym);
  ~X11Keys();
  X11Keys(const X11Keys &) = delete;
  X11Keys &operator=(const X11Keys &) = delete;
  bool Ok() const { return m_pDisplay && m_nKeycode; }
  // The server's time now: keys stamped from it keep the time Qt takes from them in step with
  // the server, which refuses a focus change stamped before the last one.
  unsigned long ServerTime();
  // A press or release with the server timestamp `at`, sent to `window` and flushed; `shift`
  // sends it with Shift held.
  void Send(unsigned long window, bool press, unsigned long at, bool shift = false);

 private:
  void *m_pDisplay = nullptr;
  unsigned m_nKeycode = 0;
};
