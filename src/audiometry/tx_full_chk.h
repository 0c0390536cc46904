// The 72-band comparison window: the operator picks an ear, one of 6 octaves and one of its
// 12 semitones, sets the level and switches between the pure tone and the DIZU tone; every
// choice goes to the audiometer at once. Levels, answer classes and band options live in the
// band tables (results/band_tables.h), drawn as two audiograms (band72_chart.h), saved and
// loaded as analysis files, measured by the automatic threshold run (AHL START), and handed
// to the report. The rules that need no window are in band_test.h.
//
// The octave check and the tinnitus seeker work on the same selection and tables through the
// public operations below: SendAhlFrame, SendModeFrame, UpdateBandIcons and
// RefreshFreqOptCombos (and the other senders and refreshes next to them).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "audiometry/band_test.h"
#include "audiometry/result_save.h"
#include "audiometry/threshold_run.h"
#include "platform/dialog.h"
#include "shared/globals.h"

class Band72ChartWidget;
class CCTINNITUSSEEKER;
class CTX_FULL_AUTOCHK;

class CTX_FULL_CHK : public CDialogBase {
  Q_OBJECT

 public:
  // Control ids of dialog 151.
  enum : int {
    IDC_BTN_BAND0 = 1054,        // upper row 1054..1059: semitones 0..5
    IDC_BTN_BAND6 = 1060,        // lower row 1060..1065: semitones 6..11
    IDC_BTN_BAND11 = 1065,
    IDC_BTN_OFF = 1066,
    IDC_BTN_LOAD = 1067,
    IDC_BTN_SAVE = 1068,
    IDC_BTN_TDA = 1069,          // opens the octave check (hidden)
    IDC_BTN_SEEKER = 1071,       // opens the tinnitus seeker (hidden)
    IDC_COMBO_OPT0 = 1072,       // option list of semitone 0; 1084..1094 semitones 1..11
    IDC_COMBO_OPT1 = 1084,
    IDC_COMBO_OPT11 = 1094,
    IDC_SLIDER_LEVEL = 1083,
    IDC_STATIC_LEVEL = 1095,
    IDC_BTN_PREVIEW = 1100,      // report hand-over (hidden)
    IDC_BTN_AHL = 1101,
    IDC_BTN_REDRAW = 1106,
    IDC_CHECK_FREQ_UNIT = 1118,
    IDC_RADIO_OCT1 = 1119,       // first octave; 1130..1134 octaves 2..6
    IDC_RADIO_OCT2 = 1130,
    IDC_RADIO_OCT6 = 1134,
    IDC_RADIO_LEFT = 1137,
    IDC_RADIO_RIGHT = 1138,
    IDC_SLIDER_MIRROR = 1139,
    IDC_STATIC_MIRROR = 1140,
    IDC_RADIO_PURE = 1143,
    IDC_RADIO_DIZU = 1144,
    IDC_CHECK_RODADODIR = 1146,
    IDC_STATIC_TONE = 1147,
    IDC_CHECK_COMPARE = 1148,
    IDC_CHECK_AHL1 = 1189,       // AHL boxes 1189..1194, one under each octave radio
    IDC_CHECK_AHL6 = 1194,
    IDC_GROUP_ANALYSIS = 1209,
    IDC_GROUP_WAVE = 1210,
    IDC_STATIC_FOCUS = 1211,     // empty; holds the focus during an automatic run
  };
  enum : int { kTimerLinkWatch = 1, kTimerAhlStep = 3, kTimerAhlStart = 5 };

  // Control id of the band button, option list and octave radio of index k.
  static int BandButtonId(int semitone) { return IDC_BTN_BAND0 + semitone; }
  static int OptionListId(int semitone) { return semitone == 0 ? IDC_COMBO_OPT0 : IDC_COMBO_OPT1 + semitone - 1; }
  static int OctaveRadioId(int octave) { return octave == 0 ? IDC_RADIO_OCT1 : IDC_RADIO_OCT2 + octave - 1; }
  static int AhlBoxId(int octave) { return IDC_CHECK_AHL1 + octave; }

  explicit CTX_FULL_CHK(QWidget *parent = nullptr);
  ~CTX_FULL_CHK() override;

  // ---- Operations shared with the octave check and the tinnitus seeker ----
  // 0xA3 for the selection: frequency code and level in g_toneEar's pair, tone as m_bToneOn.
  void SendToneFrame();
  // 0xA5: p1 1 for the DIZU tone (PURE unchecked), p2 1 when Rodadodir is checked.
  void SendToneTypeFrame();
  // 0xAA with p1 = g_modeFlag.
  void SendModeFrame();
  // 0xA1 with all parameters 0: the automatic runs' start and stop form.
  void SendAhlFrame();
  // Lamp icons of the 12 band buttons from g_bandMark of g_bandRow (opened on edition 0xA3 only);
  // repaints the buttons and the graph.
  void UpdateBandIcons();
  // The 12 option lists from g_bandFreqOpt of g_bandRow; with three options taken in the
  // ear only the lists of those bands stay enabled. Repaints the graph.
  void RefreshFreqOptCombos();
  // Octave radios and LEFT into g_bandRow, g_toneEar and g_octaveCode; band labels, option
  // lists and icons; semitone 0.
  void ApplyOctaveSelection();
  // The band refresh after any change of band, ear, octave or tone: tone off for the band
  // now selected, 200 ms, the default level of an untested band, 0xAA when g_modeFlag was
  // set, then RefreshBandLevel.
  void SelectBand();
  // Sliders and readouts from the selected band's level, 0xA5, 0xA3 with m_bToneOn, focus
  // to the slider, tone text, graph.
  void RefreshBandLevel();
  // Octave, ear, tone type, band buttons, sliders, OFF and option lists together. While
  // the automatic run starts or runs they stay disabled whatever is asked.
  void EnableTestControls(bool enable);
  void UpdateCurrentToneText();
  // Cursor shown on the selected band in its ear's pane.
  void UpdateGraphCursor();
  // The cursor's pane and column from the selection, shown or not.
  void PlaceCursorOnSelection();
  // The option `sel` chosen in the list of `semitone`.
  void SetBandFreqOpt(int sel, int semitone);
  // Redraws the graph from the tables as they stand.
  void RefreshGraph();

  // ---- The octave check and the tinnitus seeker, behind the hidden T D A and Complex Seeker ----
  // What T D A does before the octave check opens: g_modeFlag 1 and 0xAA, the check's mode
  // from this window and the Freq unit box, PURE checked (no 0xA5), the tone text "OFF".
  void BeginOctaveCheck();
  // What Complex Seeker does before the seeker opens: the selected ear's options and count
  // cleared, the lists refreshed, g_modeFlag 1 and 0xAA, PURE checked.
  void BeginTinnitusSeek();
  CTX_FULL_AUTOCHK &OctaveCheck() const { return *m_dlgAutoChk; }
  CCTINNITUSSEEKER &TinnitusSeeker() const { return *m_dlgSeeker; }

  // ---- State, for the windows built on this one and for tests ----
  bool ToneOn() const { return m_bToneOn; }
  bool Modified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }
  bool LinkOk() const { return m_bLinkOk; }
  bool FileLoaded() const { return m_bFileLoaded; }
  bool CompareShown() const { return m_bCompare; }
  bool AhlRunning() const { return m_run->Running(); }
  bool AhlStarting() const { return m_run->Starting(); }
  const ThresholdRun &Run() const { return *m_run; }
  bool CursorVisible() const { return m_bCursorVisible; }
  int CursorIndex() const { return m_cursorIndex; }
  int CursorPaneX() const { return m_cursorPaneX; }
  Band72ChartWidget *Graph() const { return m_pGraph; }

 protected:
  QWidget *CreateControl(const ControlTemplate &t) override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  bool PreTranslateKey(QKeyEvent *event) override;
  bool ClientAnswersUnderWay() const override { return AhlActive(); }

 private:
  using SaveOutcome = ResultSaveOutcome;

  void InitTestState();
  bool AhlActive() const { return m_run->Active(); }
  int SelectedEar() const;  // 0 LEFT checked, else 1
  void ShowBandLevel();     // sliders and readouts only
  // The octave radio of g_bandRow checked, then ApplyOctaveSelection: band labels, lists and
  // icons of that row, semitone 0.
  void ShowSelectedRow();
  // The default level of an untested band, for the selected band.
  void ApplyUntestedBandDefault();
  void NoteArrowClick();
  // The connection gives the device up: a run ended and the tone off, while the port is still
  // open, and nothing more taken from the controls or Enter.
  void OnDeviceLost();

  void OnOctaveRadio();
  void OnBandButton(int semitone);
  void OnEarRadio(int ear);
  void OnBnClickedOff();
  void OnToneType();
  void OnLevelScroll();
  void OnGraphReleased(QPoint pos);
  void OnBnClickedPreview();
  SaveOutcome SaveAnalysis();
  void OnBnClickedLoad();
  void OnLinkWatch();

  // Automatic threshold run; it drives the window through RunHost.
  void OnBnClickedAhlStart();
  class RunHost;
  // A run stops while the window is off the screen, where no key of the client reaches it,
  // and says so when the window is back.
  void StopUnheardRun();
  // Starts the watch on the client's keys for the run or test just started.
  void WatchClientKeys();
  void TellUnheardRun();

  Band72ChartWidget *m_pGraph = nullptr;
  std::unique_ptr<CTX_FULL_AUTOCHK> m_dlgAutoChk;
  std::unique_ptr<CCTINNITUSSEEKER> m_dlgSeeker;

  bool m_bModified = false;
  bool m_bFileLoaded = false;
  bool m_bCompare = false;
  bool m_bToneOn = false;
  bool m_bLinkOk = false;
  bool m_bArrowDown = false;
  bool m_bArrowLock = false;
  bool m_bCursorVisible = false;
  CPressLatch m_enterLatch;  // the Enter press that stepped or answered, while it is down
  bool m_bControlsOn = false;  // what EnableTestControls last made of the controls
  int m_cursorIndex = 0;
  int m_cursorPaneX = 0;
  QString m_strToneText;
  // The transducer the results are measured with, as it was when the window opened: a lost
  // connection forgets the main window's choice, not this chart's tag.
  uint32_t m_nTransducer = 0;
  // Likewise the audiometer's edition, which decides whether the answer classes are shown
  // (colours, icons, the report's letters): a lost device resets the process's edition.
  uint8_t m_nDeviceEdition = 0;

  // The tone type from before START, given back when the start is called off.
  bool m_bDizuBeforeRun = false;
  uint8_t m_modeFlagBeforeRun = 0;

  std::unique_ptr<RunHost> m_runHost;
  std::unique_ptr<ThresholdRun> m_run;
  // Listed while the window is open; last, so that it goes first when the window does.
  DeviceSilencer m_silencer;
};
