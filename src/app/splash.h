// The start-up picture: a borderless, slightly translucent window on top of the others,
// shown until the main window has initialised. Qt windows live on the GUI thread, so the
// "thread" here is the owner of the window's life on that thread: it creates the window,
// reports whether that worked, and deletes it when the picture is closed.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

constexpr uint32_t kLayeredColorKey = 1;  // the colour key of the layered call
constexpr uint32_t kLayeredAlpha = 2;     // the constant opacity of the layered call

class CSplashWnd : public QWidget {
 public:
  CSplashWnd();
  ~CSplashWnd() override;

  // Loads the picture, then creates, centres and shows the window. False on failure, with
  // nothing left on screen.
  virtual bool Create();
  // Loads the picture into m_image from the resource or the file.
  virtual bool LoadImage();

  // A close request (the window manager's, Alt+F4) is obeyed only while this is set.
  void SetCanClose(bool canClose) { m_bCanClose = canClose ? 1 : 0; }
  // True from a successful Create until the window has been closed.
  bool IsUp() const { return m_bUp; }
  const QImage &Image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

  int32_t m_bCanClose = 0;
  QImage m_image;
  int32_t m_bFromFile = 0;
  uint32_t m_nResourceId = 0;
  QString m_strFileName;
  int32_t m_bLayered = 0;
  uint32_t m_crColorKey = 0xFF00FF;  // RGB(255, 0, 255)
  int32_t m_bDraggable = 1;
  int32_t m_bDropShadow = 0;
  uint32_t m_dwLayeredFlags = 0;
  uint8_t m_byAlpha = 0;

 private:
  bool m_bUp = false;
  bool m_bDragging = false;
  QPoint m_dragOffset;  // cursor position relative to the window's top-left corner
};

// This program's picture: bitmap 159, layered at 224/255 opacity, with a drop shadow.
class CMySplashWnd : public CSplashWnd {
 public:
  CMySplashWnd();
};

// Resource path of a bitmap id known to the splash (empty for an unknown id).
QString SplashBitmapPath(uint32_t resourceId);

// Owns the splash window's life. InitInstance creates the window and "signals" that it
// tried (m_evCreated); ExitInstance deletes it.
class CSplashThread {
 public:
  using WindowClass = std::function<CSplashWnd *()>;

  CSplashThread() = default;
  ~CSplashThread();
  CSplashThread(const CSplashThread &) = delete;
  CSplashThread &operator=(const CSplashThread &) = delete;

  // Creates the window from m_pWndClass; false (and no window) when that fails.
  bool InitInstance();
  int ExitInstance();

  WindowClass m_pWndClass;
  bool m_evCreated = false;
  int32_t m_bCreated = 0;
  CSplashWnd *m_pSplashWnd = nullptr;
};

class CSplashFactory {
 public:
  CSplashFactory() = default;
  // Closes a splash that is still up.
  virtual ~CSplashFactory();
  CSplashFactory(const CSplashFactory &) = delete;
  CSplashFactory &operator=(const CSplashFactory &) = delete;

  // Starts the splash and returns whether its window came up.
  virtual bool Create(CSplashThread::WindowClass windowClass);
  // Brings `activate` forward, lets the splash close and deletes it. False when there was
  // nothing to close (never created, or closed already). Returns at once when the window
  // never came up.
  virtual bool Close(QWidget *activate = nullptr);

  CSplashWnd *Window() const { return m_pThread ? m_pThread->m_pSplashWnd : nullptr; }

 private:
  CSplashThread *m_pThread = nullptr;
};

// The window class handed to the factory at start-up.
CSplashThread::WindowClass MySplashWindowClass();
