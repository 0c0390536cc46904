// The main window: the client's identity, the port and the connection, the transducer and
// the buttons that open every other window. The connection itself (handshake, watchdog,
// frame reading) is CConnection's; this window shows what it asks and runs its timers.
#pragma once

#include "app/connection.h"
#include "audiometry/tx_checktone_test.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/automeasure.h"
#include "fitting/crv_manage.h"
#include "fitting/rv2_manage.h"
#include "fitting/wv_mirfit.h"
#include "reports/preview2_print.h"
#include "link/comport.h"
#include "platform/dialog.h"
#include "reports/medical_qt.h"
#include "reports/print_form.h"

#include <memory>

class CSplashFactory;
class CLedButton;
class CModelPicture;
class CDOB_CALENDAR;
class CTX_SEMI_CHK;

// Control ids of dialog 102.
namespace MainIds {
constexpr int kEditId = 1000;
constexpr int kEditName = 1001;
constexpr int kEditAge = 1002;
constexpr int kComboSex = 1003;
constexpr int kLedConnect = 1004;
constexpr int kComboPort = 1005;
constexpr int kBtnConnect = 1006;
constexpr int kBtnDisconnect = 1007;
constexpr int kBtnGraphView = 1008;
constexpr int kBtn6Band = 1009;
constexpr int kBtnMirFitting = 1010;
constexpr int kBtnAnalysis = 1011;
constexpr int kBtnHearingManage = 1012;
constexpr int kBtnEarPhone = 1013;
constexpr int kBtnHeadPhone = 1014;
constexpr int kBtnAutoMeasure = 1015;
constexpr int kEditBirthDay = 1016;
constexpr int kLabelModel = kLabelAudiometer;
constexpr int kLabelAidVersion = kLabelHearingAid;
constexpr int kLabelManagerVersion = kLabelManager;
constexpr int kBtnCheckTone = 1053;
constexpr int kLink = 1074;
constexpr int kBtnDob = 1096;
constexpr int kBtnQuestionnaire = 1190;
constexpr int kComboMonth = 1199;
constexpr int kEditDay = 1200;
constexpr int kEditYear = 1201;
constexpr int kBtnAir = 1203;
constexpr int kBtnBone = 1204;
constexpr int kLogo1 = 1206;
constexpr int kLogo2 = 1207;
constexpr int kLogo3 = 1208;
}  // namespace MainIds

// System-menu command of the About box.
constexpr int kIdmAboutBox = 16;

inline const QString kSelectTransducerText =
    QStringLiteral("이어폰과 헤드폰중 선택을 하세요.\nSelect EARPHONE or HEADPHONE.");
inline const QString kMakerWebPage = QStringLiteral("https://example.com/ridiri");

// Connect refuses any other text in the SEX box.
inline const QString kSexChoiceText = QStringLiteral("SEX must be MALE or FEMALE.");
inline const QString kSexChoiceCaption = QStringLiteral("Please choose again.");

const DialogTemplate &MainDialogTemplate();

class CRIDIRIDlg : public CDialogBase, public IConnectionView {
  Q_OBJECT

 public:
  explicit CRIDIRIDlg(QWidget *parent = nullptr);
  ~CRIDIRIDlg() override;

  // Set by the application before DoModal; the splash is closed at the end of the
  // initialisation.
  CSplashFactory *m_pSplash = nullptr;

  // Own operations.
  void ResetUi();
  void EnumerateComPorts() override;
  void ReadIdentityFields();
  void SetConnectedUi(bool connected) override;
  void EnableTestButtons(bool enable);

  // Buttons.
  void OnBnClickedConnect();
  void OnBnClickedDisconnect();
  void OnBnClickedGraphView();
  void OnBnClicked6Band();
  void OnBnClickedMirFitting();
  void OnBnClickedAnalysis();
  void OnBnClickedHearingManage();
  void OnBnClickedEarPhone();
  void OnBnClickedHeadPhone();
  void OnBnClickedAutoMeasure();
  void OnBnClickedCheckTone();
  void OnBnClickedDob();
  void OnBnClickedQuestionnaire();
  void OnBnClickedAir();
  void OnBnClickedBone();
  void OnNMClickSyslink();
  void OnSysCommand(int id);

  // The device picture's OK (fitting and manager modes): the handshake starts confirmed.
  // False, and nothing starts, when the connection was lost while the question was up.
  bool StartConfirmedHandshake();
  // The fitting window and the manager screens leave the connecting state when they close.
  void SetConnecting(bool connecting) { m_conn.SetConnecting(connecting); }

  CConnection &Connection() { return m_conn; }
  CLedButton *Led() const;
  CPRINT_FORM *GraphForm() const { return m_pGraphForm.get(); }

  // Member windows.
  CAUTOMEASURE m_dlgAuto;
  std::unique_ptr<CTX_SEMI_CHK> m_dlgSemi;
  CWV_MIRFIT m_dlgFitting;
  CTX_FULL_CHK m_dlgFull;
  CRV_MANAGE m_dlgRvManage;
  RV2_MANAGE m_dlgRv2Manage;
  CTX_CHECKTONE_TEST m_dlgCheckTone;
  std::unique_ptr<CModelPicture> m_dlgPicture;
  CPREVIEW2_PRINT m_dlgPreview;
  std::unique_ptr<CDOB_CALENDAR> m_dlgDob;
  CMEDICAL_QT m_dlgQuestionnaire;

 protected:
  QWidget *CreateControl(const ControlTemplate &t) override;
  bool OnCreate() override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

  // IConnectionView.
  void StartConnTimer(int id, int periodMs) override;
  void StopConnTimer(int id) override;
  void SetLedState(int state) override;
  void SetDeviceLabel(int labelId, const QString &text) override;
  void UncheckTransducerButtons() override;
  void RunModeWindow(uint8_t mode) override;
  QWidget *MessageOwner() override { return this; }

 private:
  // The four test modes need a transducer; false (after the warning) when none is chosen.
  bool StartTestMode(uint8_t mode);
  // EAR PHONE (code 2, "E") and HEAD PHONE (code 1, "H"): always by air; the device is told.
  void ChooseTransducer(uint8_t code, const QString &tag);
  void RunDevicePicture();
  void FitPortBox();  // the port names show whole
  void RefreshTestButtons();  // timer 4
  void RefreshIdentity();     // timer 5

  CConnection m_conn{*this};
  std::unique_ptr<CPRINT_FORM> m_pGraphForm;
  bool m_bDayCleared = false;
  bool m_bYearCleared = false;
  QFont m_fontControls;
};
