#include "app/main_dlg.h"

#include "app/about_dlg.h"
#include "app/birth_dlg.h"
#include "app/device_picture.h"
#include "app/splash.h"
#include "audiometry/tx_semi_chk.h"
#include "controls/led_button.h"
#include "link/frame.h"
#include "shared/globals.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>
#include <QUrl>

#include <algorithm>

using namespace MainIds;

namespace {

QString LedOffIcon() { return QStringLiteral(":/icons/led_off.png"); }
QString LedOnIcon() { return QStringLiteral(":/icons/led_on.png"); }
QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QStringLiteral(":/icons/ridiri_%1.png").arg(size));
  return icon;
}
// Logos 1207 and 1208 stay hidden; only the first has a picture.
const QString kLogoPicture = QStringLiteral(":/pictures/logo.png");

// Arial (its metric twin), 18 pixels high.
QFont ControlsFont() { return PlatformFont(QStringLiteral("Arial"), 18, 8); }

const QString kLinkText =
    QStringLiteral("<a href=\"https://example.com/ridiri\">example.com/ridiri</a>");

// Buttons that open windows, enabled and disabled together.
constexpr int kTestButtons[] = {kBtnGraphView, kBtnCheckTone, kBtn6Band,     kBtnMirFitting, kBtnAnalysis,
                                kBtnHearingManage, kBtnAutoMeasure, kBtnQuestionnaire, kBtnEarPhone, kBtnHeadPhone};

}  // namespace

const DialogTemplate &MainDialogTemplate() {
  using K = ControlKind;
  static const DialogTemplate tpl = {
      102,
      QStringLiteral("RIDIRI"),
      {9, QStringLiteral("MS Shell Dlg")},
      493,
      289,
      kDsAppWindow,
      {
          // Frames first, so that the controls inside them are drawn over them.
          {IDC_STATIC, K::GroupBox, "", 20, 112, 468, 32},
          {IDC_STATIC, K::GroupBox, "", 20, 151, 188, 32},
          {IDC_STATIC, K::GroupBox, "CONTACT", 225, 151, 107, 32},
          {IDC_STATIC, K::GroupBox, "TRANSDUCER", 342, 151, 146, 32},
          {IDC_STATIC, K::GroupBox, "", 20, 187, 468, 32},
          {IDC_STATIC, K::GroupBox, "", 15, 222, 473, 58},
          {kLogo1, K::Picture, "", 107, 18, 279, 82},
          {kLogo2, K::Picture, "", 107, 18, 279, 82},
          {kLogo3, K::Picture, "", 107, 18, 279, 82},
          {kLink, K::Link, kLinkText, 416, 0, 77, 14, kRight},
          {IDC_STATIC, K::StaticText, "DOB", 7, 22, 15, 8, kHidden},
          {kComboMonth, K::ComboDropDown, "", 27, 19, 34, 30, kHidden,
           {"Month", "Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.", "Jul.", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."}},
          {kEditDay, K::Edit, "", 63, 19, 19, 14, kHidden | kNumber},
          {kEditYear, K::Edit, "", 82, 19, 25, 14, kHidden | kNumber},
          {IDC_STATIC, K::StaticText, "DATE OF BIRTH", 7, 40, 51, 8, kHidden},
          {kBtnDob, K::PushButton, "- - - -/--/--", 61, 36, 56, 17, kHidden},
          {IDC_STATIC, K::StaticText, "AGE", 7, 65, 14, 8, kHidden},
          {kEditAge, K::Edit, "", 25, 61, 22, 15, kHidden | kNumber},
          {kBtnQuestionnaire, K::PushButton, "Questionnaire", 410, 39, 67, 45, kMultiline},
          {IDC_STATIC, K::StaticText, "ID", 35, 125, 8, 8},
          {kEditId, K::Edit, "", 47, 122, 61, 15},
          // NAME and SEX reach further left than their 19 and 13 units: their texts are wider in
          // our face, and must end clear of their boxes.
          {IDC_STATIC, K::StaticText, "NAME", 131, 125, 22, 8},
          {kEditName, K::Edit, "", 155, 122, 110, 15},
          // Wider than 36 units (up to its edit) so that the text fits in any stand-in font.
          {IDC_STATIC, K::StaticText, "BIRTH DAY", 284, 125, 40, 8},
          {kEditBirthDay, K::Edit, "", 324, 122, 61, 15},
          {IDC_STATIC, K::StaticText, "SEX", 420, 125, 15, 8},
          {kComboSex, K::ComboDropDown, "", 438, 123, 43, 30, kNoStyle, {"MALE", "FEMALE"}},
          {kLedConnect, K::Custom, "", 27, 163, 16, 13, kNoTabStop},
          {kComboPort, K::ComboDropDown, "", 45, 163, 48, 30, kSort},
          {kBtnConnect, K::PushButton, "Connect", 97, 161, 50, 17},
          {kBtnDisconnect, K::PushButton, "Disonnect", 151, 161, 50, 17},
          // One group: a click on any of the four clears the other three.
          {kBtnAir, K::RadioButton, "AIR", 232, 161, 38, 17, kGroup},
          {kBtnBone, K::RadioButton, "BONE", 287, 161, 38, 17},
          {kBtnEarPhone, K::RadioButton, "EAR PHONE", 349, 161, 59, 17},
          {kBtnHeadPhone, K::RadioButton, "HEAD PHONE", 416, 161, 65, 17},
          {kLabelModel, K::StaticText, "", 143, 196, 152, 18, kGroup | kCenter},
          {kLabelAidVersion, K::StaticText, "", 393, 194, 61, 18, kCenter},
          {kLabelManagerVersion, K::StaticText, "", 389, 196, 61, 18, kCenter},
          {kBtnGraphView, K::PushButton, "Graph View", 22, 229, 55, 44, kMultiline},
          {kBtn6Band, K::PushButton, "6 Band", 91, 229, 55, 44, kMultiline},
          {kBtnAnalysis, K::PushButton, "Analysis", 157, 229, 55, 44, kMultiline},
          {kBtnCheckTone, K::PushButton, "Check tone\r\nExample", 223, 229, 55, 44, kMultiline},
          {kBtnAutoMeasure, K::PushButton, "Auto\r\nMeasure", 289, 229, 55, 44, kMultiline},
          {kBtnMirFitting, K::PushButton, "MIR-Fitting", 365, 229, 55, 44, kMultiline},
          {kBtnHearingManage, K::PushButton, "Hearing\r\nManage", 427, 229, 55, 44, kMultiline},
      }};
  return tpl;
}

CRIDIRIDlg::CRIDIRIDlg(QWidget *parent)
    : CDialogBase(MainDialogTemplate(), parent),
      m_dlgAuto(this),
      m_dlgSemi(std::make_unique<CTX_SEMI_CHK>(this)),
      m_dlgFitting(this),
      m_dlgFull(this),
      m_dlgRvManage(this),
      m_dlgRv2Manage(this),
      m_dlgCheckTone(this),
      m_dlgPicture(std::make_unique<CModelPicture>(this)),
      m_dlgPreview(nullptr),
      m_dlgDob(std::make_unique<CDOB_CALENDAR>(this)),
      m_dlgQuestionnaire(this) {
  // Neither key closes the main window.
  SwallowEnter(true);
  SwallowEscape(true);
  setWindowIcon(AppIcon());
  m_dlgPicture->SetOnConfirmed([this] { return StartConfirmedHandshake(); });
  m_dlgDob->SetOnDateChosen([this](const QString &text) { SetDlgItemText(kBtnDob, text); });

  OnClicked(kBtnConnect, [this] { OnBnClickedConnect(); });
  OnClicked(kBtnDisconnect, [this] { OnBnClickedDisconnect(); });
  OnClicked(kBtnGraphView, [this] { OnBnClickedGraphView(); });
  OnClicked(kBtn6Band, [this] { OnBnClicked6Band(); });
  OnClicked(kBtnMirFitting, [this] { OnBnClickedMirFitting(); });
  OnClicked(kBtnAnalysis, [this] { OnBnClickedAnalysis(); });
  OnClicked(kBtnHearingManage, [this] { OnBnClickedHearingManage(); });
  OnClicked(kBtnEarPhone, [this] { OnBnClickedEarPhone(); });
  OnClicked(kBtnHeadPhone, [this] { OnBnClickedHeadPhone(); });
  OnClicked(kBtnAutoMeasure, [this] { OnBnClickedAutoMeasure(); });
  OnClicked(kBtnCheckTone, [this] { OnBnClickedCheckTone(); });
  OnClicked(kBtnDob, [this] { OnBnClickedDob(); });
  OnClicked(kBtnQuestionnaire, [this] { OnBnClickedQuestionnaire(); });
  OnClicked(kBtnAir, [this] { OnBnClickedAir(); });
  OnClicked(kBtnBone, [this] { OnBnClickedBone(); });
  OnNotify(kLink, Notify::LinkClick, [this] { OnNMClickSyslink(); });
  // The hidden day and year edits are emptied the first time they get the focus.
  OnNotify(kEditDay, Notify::SetFocus, [this] {
    if (m_bDayCleared) return;
    SetDlgItemText(kEditDay, QString());
    m_bDayCleared = true;
  });
  OnNotify(kEditYear, Notify::SetFocus, [this] {
    if (m_bYearCleared) return;
    SetDlgItemText(kEditYear, QString());
    m_bYearCleared = true;
  });
}

CRIDIRIDlg::~CRIDIRIDlg() {
  if (IsOpen()) DestroyWindow();
  if (g_hFrameTarget == &m_conn) g_hFrameTarget = nullptr;
}

QWidget *CRIDIRIDlg::CreateControl(const ControlTemplate &t) {
  if (t.id == kLedConnect) return new CLedButton;
  return CDialogBase::CreateControl(t);
}

CLedButton *CRIDIRIDlg::Led() const { return qobject_cast<CLedButton *>(GetDlgItem(kLedConnect)); }

bool CRIDIRIDlg::OnCreate() {
  // The program has one main window; once it has closed, no other may open.
  if (g_bMainDialogClosed) return false;
  // Frames from the watch thread go straight to the connection's reader.
  g_hFrameTarget = &m_conn;
  return true;
}

bool CRIDIRIDlg::OnInitDialog() {
  CComPort::SetWatchErrorHandler([](const QString &text) {
    PlatformMessageBox(nullptr, text, QString(), MbButtons::Ok, MbIcon::None);
  });

  for (int id : {kLogo1, kLogo2, kLogo3}) ShowItem(id, false);
  SetItemPixmap(kLogo1, QPixmap(kLogoPicture));
  g_strTitlePrefix = QStringLiteral("RIDIRI I ");
  ShowItem(kLogo1, true);
  g_strTitleSuffix.clear();
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);

  AddToolTip(kBtnConnect, QStringLiteral("Connect a TX series."));
  AddToolTip(kBtnDisconnect, QStringLiteral("Disconnect a TX series."));
  AddToolTip(kBtnEarPhone, QStringLiteral("Measurements using Earphones."));
  AddToolTip(kBtnHeadPhone, QStringLiteral("Measurements using Headphones."));
  AddToolTip(kBtnGraphView, QStringLiteral("Graph comparison and print output."));
  AddToolTip(kBtn6Band, QStringLiteral("6 frequency band manual Pure Tone Audiometry."));
  AddToolTip(kBtnAnalysis, QStringLiteral("72 frequency band manual Comparison of PURE tone and DIZU tone."));
  AddToolTip(kBtnCheckTone, QStringLiteral("Comparison of PURE TONE  and DIZU TONE."));
  AddToolTip(kBtnAutoMeasure, QStringLiteral("6 frequency band auto Pure Tone Audiometry."));
  AddToolTip(kBtnMirFitting, QStringLiteral("RoduZiza(WV-10,WV-20) Precision adjustment."));
  AddToolTip(kBtnHearingManage, QStringLiteral("RoduZiza(RV-20,RV-22) Management and settings."));
  AddToolTip(kBtnQuestionnaire, QStringLiteral("Questionnaire survey."));

  ResetUi();
  EnumerateComPorts();

  // The splash stays on screen, painted and movable, while the operator waits.
  PlatformPaintingWait(3500, m_pSplash ? m_pSplash->Window() : nullptr);
  if (m_pSplash) m_pSplash->Close(nullptr);
  return true;
}

void CRIDIRIDlg::ResetUi() {
  g_bButtonsDirty = 0;
  g_nDeviceEdition = kEditionVador;
  g_nRxFrameLen = 6;
  g_nDeviceMode = kModeIdle;
  g_bDeviceSeen = 0;

  if (CLedButton *led = Led()) {
    led->SetStateIcon(0, LedOffIcon(), QSize(20, 20));
    led->SetStateIcon(1, LedOnIcon(), QSize(20, 20));
    led->SetState(0);
  }

  for (int id : {kComboPort, kBtnConnect, kBtnDisconnect, kBtnEarPhone, kBtnHeadPhone, kEditId, kEditName, kComboSex,
                 kEditBirthDay})
    EnableItem(id, false);

  ShowItem(kBtnHearingManage, false);
  ShowItem(kBtnCheckTone, false);

  // Analysis and MIR-Fitting close the gaps that the two hidden buttons leave.
  MoveItem(kBtnAnalysis, 327, 401, 95, 77);
  MoveItem(kBtnMirFitting, 685, 401, 95, 77);

  EnableTestButtons(false);

  // The contact is always air: the transducer buttons record it.
  CheckDlgButton(kBtnAir, true);
  EnableItem(kBtnAir, false);
  EnableItem(kBtnBone, false);

  m_fontControls = ControlsFont();
  for (int id : {kEditId, kEditName, kEditAge, kEditBirthDay, kBtnConnect, kBtnDisconnect, kBtnEarPhone, kBtnHeadPhone,
                 kBtnGraphView, kBtn6Band, kBtnMirFitting, kBtnAnalysis, kBtnHearingManage, kBtnAutoMeasure,
                 kBtnCheckTone, kBtnDob, kBtnBone, kBtnAir, kBtnQuestionnaire})
    SetItemFont(id, m_fontControls);

  CheckDlgButton(kBtnEarPhone, false);
  CheckDlgButton(kBtnHeadPhone, false);
  ComboSetCurSel(kComboSex, 0);

  g_bModeConfirmed = 0;
  g_nTransducer = 0;
  g_strBirthDate = QStringLiteral("--/--/----");
  SetDlgItemText(kBtnDob, g_strBirthDate);
}

void CRIDIRIDlg::EnumerateComPorts() {
  ComboResetContent(kComboPort);
  const QStringList ports = ListSerialPorts();
  for (const QString &port : ports) ComboAddString(kComboPort, port);
  const bool found = !ports.isEmpty();
  if (found) {
    // The box sorts its entries, so a port the operator named (/dev/ttyUSB0) can sort after
    // one nobody named (/dev/ttyS0): the first named port, always listed, is the one chosen.
    const QStringList named = NamedSerialPorts();
    int sel = 0;
    if (!named.isEmpty())
      for (int i = 0; i < ComboGetCount(kComboPort); ++i)
        if (ComboGetText(kComboPort, i) == named.first()) sel = i;
    ComboSetCurSel(kComboPort, sel);
    for (int id : {kComboPort, kEditId, kEditName, kComboSex, kEditBirthDay, kBtnConnect}) EnableItem(id, true);
  } else {
    EnableItem(kComboPort, false);
    EnableItem(kBtnConnect, false);
  }
  EnableItem(kBtnDisconnect, false);
  FitPortBox();
}

void CRIDIRIDlg::FitPortBox() {
  // The box was sized for names like "COM3"; a path such as "/dev/ttyUSB0" must still show
  // whole, or two ports that differ in their last characters look alike. The narrow stand-in
  // of Arial at the window's text size, smaller only as far as the longest name needs.
  QComboBox *box = Combo(kComboPort);
  if (!box) return;
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = true;
  opt.frame = true;
  constexpr int kTextMarginsPx = 6;  // the edit's own margins around its text
  const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width() -
                   kTextMarginsPx;
  QFont font = m_fontControls.family().isEmpty() ? ControlsFont() : m_fontControls;
  constexpr int kLargestPx = 12;  // the window's own text size
  constexpr int kSmallestPx = 8;
  for (int px = kLargestPx; px >= kSmallestPx; --px) {
    font.setPixelSize(px);
    const QFontMetrics fm(font);
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
    if (widest <= room) break;
  }
  box->setFont(font);
  // The list opens as wide as its longest name.
  box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 2 * box->view()->frameWidth());
}

void CRIDIRIDlg::ReadIdentityFields() {
  g_strClientId = GetDlgItemText(kEditId);
  g_strClientName = GetDlgItemText(kEditName);
  g_strClientAge = GetDlgItemText(kEditAge);
  // Connect has refused any text that is not one of the two values.
  g_strClientSex = StoredClientSex(GetDlgItemText(kComboSex));
  g_strBirthDate = GetDlgItemText(kEditBirthDay);
}

void CRIDIRIDlg::SetConnectedUi(bool connected) {
  EnableItem(kComboPort, !connected);
  EnableItem(kBtnConnect, !connected);
  EnableItem(kBtnDisconnect, connected);
  EnableTestButtons(connected);
  for (int id : {kEditId, kEditName, kEditAge, kComboSex, kEditBirthDay}) EnableItem(id, !connected);
}

void CRIDIRIDlg::EnableTestButtons(bool enable) {
  if (!enable)
    for (int id : {kLabelModel, kLabelAidVersion, kLabelManagerVersion}) SetDlgItemText(id, QString());
  for (int id : kTestButtons) EnableItem(id, enable);
}

void CRIDIRIDlg::OnBnClickedConnect() {
  // Connect while the port is already open (during the handshake Connect is still enabled)
  // would reopen it and cut the running handshake short.
  if (m_conn.IsPortOpen()) return;
  // The port the box shows, chosen from the list or typed (listed or not): opening the
  // selected entry instead would leave the box naming a port that is not the open one.
  const QString port = GetDlgItemText(kComboPort).trimmed();
  if (port.isEmpty()) return;
  if (GetDlgItemText(kComboPort) != port) SetDlgItemText(kComboPort, port);

  // The files and the reports hold one of the two values; the box shows the one stored.
  QString sex;
  if (!ClientSexFromText(GetDlgItemText(kComboSex), &sex)) {
    PlatformMessageBox(this, kSexChoiceText, kSexChoiceCaption, MbButtons::Ok, MbIcon::Warning);
    return;
  }
  ComboSetCurSel(kComboSex, sex == kSexMale ? 0 : 1);

  if (!m_conn.Connect(port)) return;
  ReadIdentityFields();
  // What Connect read stays as read: the port box names the open port, and the identity
  // boxes, which the identity refresh now overwrites every 500 ms, take no more typing.
  // The buttons follow at the end of the handshake.
  for (int id : {kComboPort, kEditId, kEditName, kEditAge, kComboSex, kEditBirthDay}) EnableItem(id, false);
}

void CRIDIRIDlg::OnBnClickedDisconnect() { m_conn.Disconnect(); }

void CRIDIRIDlg::OnBnClickedGraphView() {
  if (g_bGraphViewCreated) return;
  // The form of an earlier Graph View has closed; its object goes now.
  m_pGraphForm = std::make_unique<CPRINT_FORM>(nullptr);
  m_pGraphForm->Create();
  g_bGraphViewOpen = 1;
  g_bGraphViewCreated = 1;
  g_nDeviceMode = kModeGraphView;
}

bool CRIDIRIDlg::StartTestMode(uint8_t mode) {
  if (g_nTransducer == 0) {
    PlatformMessageBox(this, kSelectTransducerText, QString(), MbButtons::Ok, MbIcon::Warning);
    return false;
  }
  g_nDeviceMode = mode;
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 1;
  m_conn.StartHandshake(false);
  RunDevicePicture();
  return true;
}

void CRIDIRIDlg::OnBnClicked6Band() { StartTestMode(kModeSixBand); }
void CRIDIRIDlg::OnBnClickedAnalysis() { StartTestMode(kModeBand72); }
void CRIDIRIDlg::OnBnClickedAutoMeasure() { StartTestMode(kModeAutoTest); }
void CRIDIRIDlg::OnBnClickedCheckTone() { StartTestMode(kModeCheckTone); }

void CRIDIRIDlg::OnBnClickedMirFitting() {
  g_nDeviceMode = kModeAidFitting;
  RebuildFileBase();
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 1;
  RunDevicePicture();
}

void CRIDIRIDlg::OnBnClickedHearingManage() {
  g_nDeviceMode = kModeManager;
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 1;
  RunDevicePicture();
}

void CRIDIRIDlg::RunDevicePicture() { m_dlgPicture->DoModal(); }

bool CRIDIRIDlg::StartConfirmedHandshake() {
  // The watchdog may have dropped the device while the question was up: a handshake now
  // would run on a closed port and open the window of whatever mode the drop left.
  if (!m_conn.IsPortOpen()) return false;
  EnableTestButtons(false);
  m_conn.StartHandshake(true);
  return true;
}

void CRIDIRIDlg::ChooseTransducer(uint8_t code, const QString &tag) {
  g_bModeConfirmed = 0;
  g_nTransducer = code;
  g_strTransducer = tag;
  g_strContact = QStringLiteral("AIR");
  g_strTransducerTag = tag;
  RebuildFileBase();
  SendQueryFrame();
}

void CRIDIRIDlg::OnBnClickedEarPhone() { ChooseTransducer(2, QStringLiteral("E")); }
void CRIDIRIDlg::OnBnClickedHeadPhone() { ChooseTransducer(1, QStringLiteral("H")); }

void CRIDIRIDlg::OnBnClickedAir() {
  g_strContact = QStringLiteral("AIR");
  UncheckTransducerButtons();
  EnableItem(kBtnHeadPhone, true);
  EnableItem(kBtnEarPhone, true);
}

void CRIDIRIDlg::OnBnClickedBone() {
  g_strContact = QStringLiteral("BONE");
  UncheckTransducerButtons();
  EnableItem(kBtnHeadPhone, false);
  EnableItem(kBtnEarPhone, true);
}

void CRIDIRIDlg::OnBnClickedDob() { m_dlgDob->DoModal(); }

void CRIDIRIDlg::OnBnClickedQuestionnaire() { m_dlgQuestionnaire.DoModal(); }

void CRIDIRIDlg::OnNMClickSyslink() { QDesktopServices::openUrl(QUrl(kMakerWebPage)); }

void CRIDIRIDlg::OnSysCommand(int id) {
  if (id != kIdmAboutBox) return;
  CAboutDlg about(this);
  about.DoModal();
}

void CRIDIRIDlg::contextMenuEvent(QContextMenuEvent *event) {
  // The window manager's menu cannot take our entry; the About command lives here instead.
  QMenu menu(this);
  QAction *about = menu.addAction(QStringLiteral("RIDIRI 정보(&A)..."));
  if (menu.exec(event->globalPos()) == about) OnSysCommand(kIdmAboutBox);
}

void CRIDIRIDlg::OnTimer(int id) {
  switch (id) {
    case kTimerWatchdog: m_conn.OnWatchdogTick(); break;
    case kTimerHandshake: m_conn.OnHandshakeTick(); break;
    case kTimerButtons: RefreshTestButtons(); break;
    case kTimerIdentity: RefreshIdentity(); break;
    default: break;
  }
}

void CRIDIRIDlg::RefreshTestButtons() {
  if (!g_bButtonsDirty) return;
  const bool enable = !g_bTestDialogOpen;
  for (int id : kTestButtons) EnableItem(id, enable);
  EnableItem(kBtnDisconnect, enable);
  g_bButtonsDirty = 0;
  g_bTestDialogOpen = 0;
}

void CRIDIRIDlg::RefreshIdentity() {
  // Shows the identity that a test window may have loaded from a file.
  SetDlgItemText(kEditId, g_strClientId);
  SetDlgItemText(kEditName, g_strClientName);
  SetDlgItemText(kEditAge, g_strClientAge);
  SetDlgItemText(kEditBirthDay, g_strBirthDate);
  // A loaded file may hold another spelling of the two values, or something else, which
  // the box shows as it is rather than as either value.
  QString sex;
  if (ClientSexFromText(g_strClientSex, &sex))
    ComboSetCurSel(kComboSex, sex == kSexMale ? 0 : 1);
  else if (GetDlgItemText(kComboSex) != g_strClientSex)
    SetDlgItemText(kComboSex, g_strClientSex);
}

void CRIDIRIDlg::StartConnTimer(int id, int periodMs) { SetTimer(id, periodMs); }
void CRIDIRIDlg::StopConnTimer(int id) { KillTimer(id); }

void CRIDIRIDlg::SetLedState(int state) {
  if (CLedButton *led = Led()) led->SetState(static_cast<unsigned>(state));
}

void CRIDIRIDlg::SetDeviceLabel(int labelId, const QString &text) { SetDlgItemText(labelId, text); }

void CRIDIRIDlg::UncheckTransducerButtons() {
  CheckDlgButton(kBtnHeadPhone, false);
  CheckDlgButton(kBtnEarPhone, false);
}

void CRIDIRIDlg::RunModeWindow(uint8_t mode) {
  switch (mode) {
    case kModeSixBand: m_dlgSemi->DoModal(); break;
    case kModeAidFitting: m_dlgFitting.DoModal(); break;
    case kModeBand72: m_dlgFull.DoModal(); break;
    case kModeManager: m_dlgRv2Manage.DoModal(); break;
    case kModeAutoTest: m_dlgAuto.DoModal(); break;
    case kModeCheckTone: m_dlgCheckTone.DoModal(); break;
    default: break;
  }
}

void CRIDIRIDlg::OnDestroy() {
  if (g_bGraphViewOpen) {
    if (m_pGraphForm && m_pGraphForm->IsOpen()) m_pGraphForm->DestroyWindow();
    m_pGraphForm.reset();
    g_bGraphViewOpen = 0;
  }
  // Closes the port and stops the timers; no frame goes to the device at shutdown.
  m_conn.Shutdown();
  for (CDialogBase *dlg : std::initializer_list<CDialogBase *>{
           &m_dlgAuto, m_dlgSemi.get(), &m_dlgFitting, &m_dlgFull, &m_dlgRvManage, &m_dlgRv2Manage, &m_dlgCheckTone,
           m_dlgPicture.get(), &m_dlgPreview, m_dlgDob.get(), &m_dlgQuestionnaire})
    if (dlg && dlg->IsOpen()) dlg->DestroyWindow();
  g_bMainDialogClosed = 1;
}
