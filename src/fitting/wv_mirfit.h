// The hearing-aid fitting window: nine equaliser bands checked and sent band by band
// (Apply) or all together (Coeff. Trans), the program mode, voice prompt and
// pre-attenuation in the settings frame, one LED per band lit from the aid's report, setting
// files, a prescription from a stored audiogram and the response graph. The maths, frames,
// files and graph live in their own window-free files; this class holds the controls.
#pragma once

#include "fitting/aid_frames.h"
#include "fitting/eq_band_record.h"
#include "fitting/eq_bands.h"
#include "fitting/eq_graph.h"
#include "fitting/eq_math.h"
#include "fitting/prescription.h"
#include "platform/dialog.h"

#include <array>
#include <optional>
#include <span>

class CLedButton;

class CWV_MIRFIT : public CDialogBase {
  Q_OBJECT

 public:
  // Control ids. Bands are by internal index (see eq_bands.h).
  static constexpr std::array<int, kEqBands> kFcIds = {1003, 1007, 1011, 1015, 1019, 1023, 1027, 1052, 1057};
  static constexpr std::array<int, kEqBands> kQIds = {1004, 1008, 1012, 1016, 1020, 1024, 1028, 1053, 1058};
  static constexpr std::array<int, kEqBands> kGainIds = {1005, 1009, 1013, 1017, 1021, 1025, 1029, 1054, 1060};
  static constexpr std::array<int, kEqBands> kTypeIds = {1006, 1010, 1014, 1018, 1022, 1026, 1030, 1055, 1061};
  static constexpr std::array<int, kEqBands> kApplyIds = {1045, 1046, 1047, 1048, 1049, 1050, 1051, 1056, 1062};
  static constexpr std::array<int, kEqBands> kLedIds = {1065, 1066, 1067, 1068, 1069, 1070, 1071, 1073, 1074};
  // Internal band index of each screen column, left to right (Band1 .. Band9).
  static constexpr std::array<int, kEqBands> kScreenOrder = kEqScreenOrder;
  enum : int {
    IDC_COEFF_TRANS = 1042,
    IDC_GRAPH_CLEAR = 1041,
    IDC_FILE_SAVE = 1031,
    IDC_FILE_LOAD = 1032,
    IDC_MEASURE_LOAD = 1077,
    IDC_RADIO_LEFT = 1079,
    IDC_RADIO_RIGHT = 1080,
    IDC_CONDUCTIVE = 1102,
    IDC_NEURAL = 1103,
    IDC_SENSORY = 1104,
    IDC_STREAMING = 1105,
    IDC_MODE_TEXT = 1106,
    IDC_VOICE_PROMPT = 1121,
    IDC_PRE_ATT = 1207,
    IDC_VERSION = 1209,
  };
  enum : int { kTimerLinkWatch = 1, kTimerBandSend = 2, kTimerTransLock = 3 };

  explicit CWV_MIRFIT(QWidget *parent = nullptr);
  ~CWV_MIRFIT() override;

  // The four texts of band k as its controls hold them.
  EqBandTexts ReadBand(int k) const;
  const QString &SampleRate() const { return m_strSampleRate; }
  // Whether closing or replacing the bands would lose typed work or a setting the aid may
  // hold in part (an upload cut short): the close question says so.
  bool BandsUnsaved() const { return m_bands.Unsaved(ShownBands()); }
  const EqCursor &Cursor() const { return m_cursor; }
  bool AudiogramLoaded() const { return m_bAudiogramLoaded; }
  bool TransLocked() const { return m_bTransLock; }
  CEqGraphWidget *GraphWidget() const { return m_pGraph; }
  CLedButton *Led(int bandIndex) const;
  // What the graph draws now (runs the coefficient pass, as a repaint does).
  EqGraphModel GraphModel();

 protected:
  QWidget *CreateControl(const ControlTemplate &t) override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void OnCancel() override { OnClose(); }
  void OnClose() override;
  void mousePressEvent(QMouseEvent *event) override;

 private:
  void ResetFitting();
  void EnableControls(bool on);
  void UpdateBandLeds();
  void ClearBandLeds();
  void RequestRepaint();
  void SetBandTexts(int k, const EqBandTexts &texts);
  EqBandSet ShownBands() const;
  // Before an action replaces `bands`: true when none holds unsaved work or the operator
  // answers Yes. `caption` names the action.
  bool ConfirmReplace(std::span<const int> bands, const QString &caption);
  int SelectedEar() const;  // 0 left, 1 right

  void OnApply(int k);
  void OnBnClickedCoeffTrans();
  void OnBnClickedGraphClear();
  void OnProgramMode(uint8_t mode, const QString &text);
  void OnBnClickedStreaming();
  void OnBnClickedVoicePrompt();
  void OnCbnSelchangePreAtt();
  void OnBnClickedFileSave();
  void OnBnClickedFileLoad();
  void OnBnClickedMeasureFileLoad();
  void OnBnClickedEarSelect(int ear);
  void OnLButtonDown(QPoint pos);
  // `notes`: rows of the loaded file that are not used, told with the prescription.
  void ShowPrescription(const QStringList &notes = {});

  // A write failure is told once per operator action: each action starts a new account.
  // uploadBegun: frames of this Coeff. Trans already reached the aid.
  void BeginAction() { m_bTxFailShown = false; }
  void NoteSent(bool written, bool uploadBegun = false);

  CEqGraphWidget *m_pGraph = nullptr;
  QString m_strSampleRate = kEqDefaultSampleRate;
  AidSettings m_settings;
  bool m_bTransLock = false;
  bool m_bControlsOn = false;
  bool m_bTxFailShown = false;
  // Bands accepted by Apply and waiting for timer 2, with the words their checked texts gave.
  std::array<std::optional<EqCoeffWords>, kEqBands> m_pending;
  EqPassResult m_pass;
  EqBandRecord m_bands;

  EqAudiogram m_audiogram;
  EqThresholds m_targetLeft{}, m_targetRight{};
  std::array<double, 6> m_plotLeft{}, m_plotRight{};
  bool m_bAudiogramLoaded = false;
  int m_nEar = 0;  // the ear the radios showed before a click, 0 left, 1 right

  EqCursor m_cursor;  // kept across openings
};
