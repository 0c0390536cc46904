#include "app/splash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {
constexpr uint32_t kSplashBitmapId = 159;
}

QString SplashBitmapPath(uint32_t resourceId) {
  return resourceId == kSplashBitmapId ? QStringLiteral(":/pictures/splash.png") : QString();
}

CSplashWnd::CSplashWnd() {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CSplashWnd::~CSplashWnd() = default;

bool CSplashWnd::LoadImage() {
  QImage image;
  if (m_bFromFile) {
    if (!image.load(m_strFileName)) return false;
  } else {
    const QString path = SplashBitmapPath(m_nResourceId);
    if (path.isEmpty() || !image.load(path)) return false;
  }
  if (image.isNull()) return false;
  m_image = std::move(image);
  return true;
}

bool CSplashWnd::Create() {
  if (!LoadImage()) return false;
  if (!m_bDropShadow) setWindowFlag(Qt::NoDropShadowWindowHint, true);
  setFixedSize(m_image.size());
  if (m_bLayered && (m_dwLayeredFlags & kLayeredAlpha)) setWindowOpacity(m_byAlpha / 255.0);
  // The colour key (kLayeredColorKey) is not in this program's flags and is not applied.
  winId();  // creates the native window now, so a failure shows here
  if (!windowHandle()) return false;
  // Its owner is hidden, so the picture is centred on the screen.
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  m_bUp = true;
  return true;
}

void CSplashWnd::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.drawImage(0, 0, m_image);
}

void CSplashWnd::closeEvent(QCloseEvent *event) {
  if (!m_bCanClose) {
    event->ignore();
    return;
  }
  event->accept();
  m_bUp = false;
}

void CSplashWnd::mousePressEvent(QMouseEvent *event) {
  if (!m_bDraggable || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The whole picture acts as a caption: let the window manager move it where it can,
  // else follow the mouse ourselves.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  m_bDragging = true;
  m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CSplashWnd::mouseMoveEvent(QMouseEvent *event) {
  if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - m_dragOffset);
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void CSplashWnd::mouseReleaseEvent(QMouseEvent *event) {
  m_bDragging = false;
  QWidget::mouseReleaseEvent(event);
}

CMySplashWnd::CMySplashWnd() {
  m_bFromFile = 0;
  m_nResourceId = kSplashBitmapId;
  m_bDropShadow = 1;
  m_bLayered = 1;
  m_crColorKey = 0xFF00FF;
  m_dwLayeredFlags = kLayeredAlpha;
  m_byAlpha = 224;
}

CSplashThread::WindowClass MySplashWindowClass() {
  return [] { return static_cast<CSplashWnd *>(new CMySplashWnd); };
}

CSplashThread::~CSplashThread() { ExitInstance(); }

bool CSplashThread::InitInstance() {
  m_pSplashWnd = m_pWndClass ? m_pWndClass() : nullptr;
  if (m_pSplashWnd && m_pSplashWnd->Create()) {
    m_bCreated = 1;
    m_evCreated = true;
    return true;
  }
  delete m_pSplashWnd;
  m_pSplashWnd = nullptr;
  m_bCreated = 0;
  m_evCreated = true;
  return false;
}

int CSplashThread::ExitInstance() {
  delete m_pSplashWnd;
  m_pSplashWnd = nullptr;
  return 0;
}

CSplashFactory::~CSplashFactory() { CSplashFactory::Close(nullptr); }

bool CSplashFactory::Create(CSplashThread::WindowClass windowClass) {
  delete m_pThread;
  m_pThread = new CSplashThread;
  m_pThread->m_pWndClass = std::move(windowClass);
  m_pThread->InitInstance();
  return m_pThread->m_bCreated != 0;
}

bool CSplashFactory::Close(QWidget *activate) {
  if (!m_pThread) return false;
  if (activate) {
    activate->raise();
    activate->activateWindow();
    activate->setFocus();
  }
  if (CSplashWnd *wnd = m_pThread->m_pSplashWnd; wnd && wnd->IsUp()) {
    // The flag first, so the close request is obeyed.
    wnd->SetCanClose(true);
    wnd->close();
  }
  // A window that never came up has nothing to wait for.
  m_pThread->ExitInstance();
  delete m_pThread;
  m_pThread = nullptr;
  return true;
}
