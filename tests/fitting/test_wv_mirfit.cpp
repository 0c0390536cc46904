// The fitting window driven as an operator would: Apply and Coeff. Trans with their checks
// and pauses, the settings frame, the LEDs, the link watch, setting files, the prescription,
// the graph cursor and closing. Frames are captured at the frame writer, boxes and file
// dialogs through their scripted seams, time on the virtual clock.
#include "controls/led_button.h"
#include "fitting/eq_band_record.h"
#include "fitting/eq_bands.h"
#include "fitting/eq_graph.h"
#include "fitting/eq_setting_file.h"
#include "fitting/prescription.h"
#include "fitting/wv_mirfit.h"
#include "link/frame.h"
#include "platform/missing_values.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/frame_recorder.h"
#include "support/input_events.h"
#include "support/process_state.h"
#include "support/wheel_events.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using Frame = std::vector<uint8_t>;
using W = CWV_MIRFIT;
constexpr size_t kBegin = 0x5A;

Frame Hex(const char *text) {
  Frame out;
  for (const QString &b : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
    out.push_back(static_cast<uint8_t>(b.toUInt(nullptr, 16)));
  return out;
}

// The band frame of band k as the aid should receive it for these texts.
Frame BandFrame(int k, const EqBandTexts &t, const QString &fs = kEqDefaultSampleRate) {
  const auto words = EqBandWords(t, fs, k);
  EXPECT_TRUE(words);
  const auto p = BandFrameParams(*words);
  Frame f{0xA5, static_cast<uint8_t>(k)};
  f.insert(f.end(), p.begin(), p.end());
  f.push_back(CheckByte(f.data(), f.size(), kSeedDefault));
  return f;
}

std::vector<uint8_t> Commands(const std::vector<Frame> &frames) {
  std::vector<uint8_t> c;
  for (const Frame &f : frames) c.push_back(f[1]);
  return c;
}

class FittingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nDeviceMode = kModeAidFitting;
    g_nRxFrameLen = 5;
    g_bModeConfirmed = 1;
    g_bTestDialogOpen = 1;
    g_strDeviceVersion = QStringLiteral("WV-20 1. 2. 3");
    g_strClientName = QStringLiteral("KIM");
    dlg_ = std::make_unique<CWV_MIRFIT>();
    ASSERT_TRUE(dlg_->Open());
  }
  void TearDown() override {
    if (dlg_->IsOpen()) {
      boxes_.Push(IDYES);
      dlg_->SendClose();
    }
    dlg_.reset();
    g_bTxError = 0;
    g_bDeviceSeen = 1;
    g_bRxCheckError = 0;
  }
  // The first tick of the link watch brings the controls alive.
  void Activate() {
    clock_->Advance(1000);
    recorder_.frames.clear();
    clock_->ClearSleeps();
  }
  void Click(int id) { dlg_->Button(id)->click(); }
  void SetText(int id, const char *text) { dlg_->SetDlgItemText(id, QString::fromUtf8(text)); }
  QString Text(int id) const { return dlg_->GetDlgItemText(id); }
  QString Fc(int k) const { return Text(W::kFcIds[static_cast<size_t>(k)]); }
  QString Q(int k) const { return Text(W::kQIds[static_cast<size_t>(k)]); }
  QString Gain(int k) const { return Text(W::kGainIds[static_cast<size_t>(k)]); }
  void Apply(int k) { Click(W::kApplyIds[static_cast<size_t>(k)]); }
  QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // A measurement file `name` whose left ear holds `left` (250 to 8000 Hz) and whose right ear
  // holds 45 at every frequency.
  void WriteAudiogram(const char *name, const std::array<int, kSemiBands> &left) {
    MeasurementData d;
    for (int b = 0; b < kSemiBands; ++b) {
      d.levels[static_cast<size_t>(SemiLevelIndex(0, b))] = static_cast<LevelCode>(left[static_cast<size_t>(b)]);
      d.levels[static_cast<size_t>(SemiLevelIndex(1, b))] = 45;
    }
    ASSERT_TRUE(WriteMeasurementFile(Path(name), d));
  }
  static constexpr std::array<int, kSemiBands> kSlopingLeft = {5, 10, 20, 30, 40, 60};

  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  RecordingFrameWriter recorder_;
  QTemporaryDir dir_;
  std::unique_ptr<CWV_MIRFIT> dlg_;  // last: destroyed before the seams it uses
};

// A link that dies after `written` frames: those reach the aid, the next write fails (and
// latches, as a port whose device has gone).
class CutLink final : public IFrameWriter {
 public:
  explicit CutLink(int written) : left_(written) { previous_ = SetFrameWriter(this); }
  ~CutLink() override { SetFrameWriter(previous_); }
  CutLink(const CutLink &) = delete;
  CutLink &operator=(const CutLink &) = delete;
  int Write(const uint8_t *bytes, int count) override {
    if (left_ == 0) return 0;
    --left_;
    frames.emplace_back(bytes, bytes + count);
    return count;
  }
  std::vector<Frame> frames;

 private:
  int left_;
  IFrameWriter *previous_ = nullptr;
};

TEST_F(FittingWindowTest, OpensWithTheTemplateTheDefaultsAndItsControlsAsleep) {
  EXPECT_EQ(dlg_->GetWindowText(), "RoduZiza");
  EXPECT_EQ(dlg_->Template().id, 164);
  const DialogFont font{9, QStringLiteral("MS Shell Dlg")};
  EXPECT_EQ(dlg_->size(), MapDialogSize(531, 338, font));
  // Screen column c holds the band of index kScreenOrder[c]: Band9 (index 3) is rightmost.
  EXPECT_EQ(dlg_->ItemRect(W::kFcIds[0]), MapDialogRect(QRect(47, 22, 27, 13), font));
  EXPECT_EQ(dlg_->ItemRect(W::kFcIds[6]), MapDialogRect(QRect(101, 22, 27, 13), font));
  EXPECT_EQ(dlg_->ItemRect(W::kApplyIds[3]), MapDialogRect(QRect(468, 94, 34, 15), font));
  EXPECT_EQ(dlg_->ItemRect(W::kLedIds[8]), MapDialogRect(QRect(414 + 37, 97, 10, 10), font));
  EXPECT_EQ(dlg_->ItemRect(W::IDC_COEFF_TRANS), MapDialogRect(QRect(416, 126, 45, 17), font));
  EXPECT_EQ(dlg_->ItemRect(W::IDC_PRE_ATT).topLeft(), MapDialogRect(QRect(470, 302, 29, 30), font).topLeft());

  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts d = EqDefaultBand(k);
    EXPECT_EQ(dlg_->ReadBand(k).fc, d.fc) << k;
    EXPECT_EQ(dlg_->ReadBand(k).q, d.q) << k;
    EXPECT_EQ(dlg_->ReadBand(k).gain, "0") << k;
    EXPECT_EQ(dlg_->ReadBand(k).type, d.type) << k;
    EXPECT_EQ(dlg_->Combo(W::kTypeIds[static_cast<size_t>(k)])->count(), 8);
  }
  EXPECT_FALSE(dlg_->IsItemEnabled(W::kGainIds[0]));
  EXPECT_FALSE(dlg_->IsItemEnabled(W::kGainIds[3]));
  EXPECT_TRUE(dlg_->IsItemEnabled(W::kGainIds[1]));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_LEFT));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_NEURAL));
  EXPECT_FALSE(dlg_->IsItemVisible(W::IDC_STREAMING));
  EXPECT_FALSE(dlg_->IsItemVisible(W::IDC_MODE_TEXT));
  EXPECT_EQ(Text(W::IDC_VERSION), "00.00.00");
  EXPECT_EQ(dlg_->ComboGetCurSel(W::IDC_PRE_ATT), 0);

  // The begin frame before anything else, then half a second's pause.
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0][1], kBegin);
  EXPECT_EQ(clock_->Sleeps(), std::vector<int>{500});

  EXPECT_FALSE(dlg_->IsItemEnabled(W::kApplyIds[0]));
  EXPECT_FALSE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
  clock_->Advance(1000);
  for (int id : W::kApplyIds) EXPECT_TRUE(dlg_->IsItemEnabled(id));
  for (int id : {int(W::IDC_COEFF_TRANS), int(W::IDC_GRAPH_CLEAR), int(W::IDC_FILE_LOAD), int(W::IDC_MEASURE_LOAD),
                 int(W::IDC_RADIO_RIGHT), int(W::IDC_SENSORY), int(W::IDC_VOICE_PROMPT), int(W::IDC_PRE_ATT)})
    EXPECT_TRUE(dlg_->IsItemEnabled(id)) << id;
  for (int id : W::kTypeIds) EXPECT_FALSE(dlg_->IsItemEnabled(id));
  EXPECT_FALSE(dlg_->IsItemEnabled(W::IDC_STREAMING));
  EXPECT_EQ(Text(W::IDC_VERSION), "WV-20 1. 2. 3");
}

TEST_F(FittingWindowTest, ApplySendsTheBeginFrameAtOnceAndTheBandAfter100ms) {
  Activate();
  Apply(0);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0][1], kBegin);
  clock_->Advance(99);
  EXPECT_EQ(recorder_.frames.size(), 1u);
  clock_->Advance(1);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[1], Hex("A5 00 00 76 E5 AE FF 12 34 A4 00 76 E5 AE 00 ED 24 29 FF 91 8D 71 8A"));
  EXPECT_EQ(boxes_.Count(), 0);
}

TEST_F(FittingWindowTest, ApplyChecksEachValueAndGivesBackOnlyTheOffendingEdit) {
  Activate();
  struct Case {
    int band;
    const char *fc, *q, *gain;
    const char *message;
    int resetId;  // the edit that gets back what the band held: here its default
    const char *resetTo;
  } const cases[] = {
      {2, "99", "50", "40", "The Frequency value between(100Hz ~ 9kHz)", W::kFcIds[2], "1000"},
      {2, "9001", "1.0", "0", "The Frequency value between(100Hz ~ 9kHz)", W::kFcIds[2], "1000"},
      {2, "1000", "1.0", "10.5", "Gain range is less than +10 dB.", W::kGainIds[2], "0"},
      {2, "1000", "1.0", "-inf", "The Gain value is not a number.", W::kGainIds[2], "0"},
      {2, "1000", "nan", "nan", "The Gain value is not a number.", W::kGainIds[2], "0"},
      {3, "8000", "30", "0", "Q ranges from 0.5 to 20.", W::kQIds[3], "0.71"},
      {1, "6000", "0.4", "0", "Q ranges from 0.5 to 20.", W::kQIds[1], "1.0"},
      {1, "6000", "nan", "0", "The Q value is not a number.", W::kQIds[1], "1.0"},
      // Text that only starts with a number, or holds none, is refused as not a number.
      {2, "1000", "1.0", "abc", "The Gain value is not a number.", W::kGainIds[2], "0"},
      {2, "1000", "1.0", "5abc", "The Gain value is not a number.", W::kGainIds[2], "0"},
      {2, "1000", "1.0", "", "The Gain value is not a number.", W::kGainIds[2], "0"},
      {2, "1000", "1.0", "1e-1", "The Gain value is not a number.", W::kGainIds[2], "0"},
      {2, "1000Hz", "1.0", "0", "The Frequency value is not a number.", W::kFcIds[2], "1000"},
      {1, "6000", "2x", "0", "The Q value is not a number.", W::kQIds[1], "1.0"},
      {1, "6000", "", "0", "The Q value is not a number.", W::kQIds[1], "1.0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fc << " " << c.q << " " << c.gain);
    const size_t i = static_cast<size_t>(c.band);
    SetText(W::kFcIds[i], c.fc);
    SetText(W::kQIds[i], c.q);
    SetText(W::kGainIds[i], c.gain);
    boxes_.Clear();
    Apply(c.band);
    ASSERT_EQ(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Last().text, c.message);
    EXPECT_EQ(boxes_.Last().caption, "Please again.");
    EXPECT_EQ(Text(c.resetId), c.resetTo);
    for (int id : {W::kFcIds[i], W::kQIds[i], W::kGainIds[i]})
      if (id != c.resetId) {
        EXPECT_NE(Text(id), QString()) << id;
      }
    clock_->Advance(200);
    EXPECT_TRUE(recorder_.frames.empty());
    const EqBandTexts d = EqDefaultBand(c.band);
    SetText(W::kFcIds[i], d.fc.toLatin1().constData());
    SetText(W::kQIds[i], d.q.toLatin1().constData());
    SetText(W::kGainIds[i], "0");
  }
  // The limits themselves pass.
  SetText(W::kFcIds[2], "100");
  SetText(W::kQIds[2], "20");
  SetText(W::kGainIds[2], "10");
  boxes_.Clear();
  Apply(2);
  clock_->Advance(100);
  EXPECT_EQ(boxes_.Count(), 0);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[1], BandFrame(2, {"100", "20", "10", "Peaking"}));
}

// A refused value's box gets back what the band held before the operator typed: the value
// last applied, sent by Coeff. Trans, loaded or prescribed, or the opening default. Nothing
// is sent, the lamp stays, and the screen, a save and Coeff. Trans go on naming that band.
TEST_F(FittingWindowTest, ARefusedApplyGivesBackWhatTheBandHeld) {
  const int k = 4;  // screen Band4, 2000 Hz
  const size_t i = k;
  ASSERT_NO_FATAL_FAILURE(WriteAudiogram("flat.txt", {45, 45, 45, 45, 45, 45}));
  WriteRaw(Path("held.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=24000\r\n[BAND5]\r\nFC=2500\r\nQ=3\r\n"
                             "GAIN=-2\r\n");
  const struct {
    const char *what;
    std::function<void()> make;
    EqBandTexts held;
  } holds[] = {
      {"the opening defaults", [] {}, {"2000", "1.0", "0", "Peaking"}},
      {"applied",
       [&] {
         SetText(W::kFcIds[i], "2500");
         SetText(W::kQIds[i], "2");
         SetText(W::kGainIds[i], "-4");
         Apply(k);
       },
       {"2500", "2", "-4", "Peaking"}},
      {"sent by Coeff. Trans",
       [&] {
         SetText(W::kGainIds[i], "-6");
         Click(W::IDC_COEFF_TRANS);
         clock_->Advance(3300);
       },
       {"2000", "1.0", "-6", "Peaking"}},
      {"loaded",
       [&] {
         boxes_.Push(IDYES);  // the values the short file lacks
         files_.Push(Path("held.ini"));
         Click(W::IDC_FILE_LOAD);
       },
       {"2500", "3", "-2", "Peaking"}},
      {"prescribed",
       [&] {
         files_.Push(Path("flat.txt"));
         Click(W::IDC_MEASURE_LOAD);
       },
       {"2000", "1.0", "1.8", "Peaking"}},
  };
  const struct {
    const char *what;
    const char *fc, *q, *gain;  // nullptr: as held
    const char *message;
    // What stays typed beside the refused value (only the first failing check gives a box
    // back); nullptr: as held.
    const char *keptQ, *keptGain;
  } refusals[] = {
      {"FC 9001", "9001", nullptr, nullptr, "The Frequency value between(100Hz ~ 9kHz)", nullptr, nullptr},
      {"FC 99, Q and GAIN wrong too", "99", "50", "40", "The Frequency value between(100Hz ~ 9kHz)", "50", "40"},
      {"FC not a number", "2k", nullptr, nullptr, "The Frequency value is not a number.", nullptr, nullptr},
      {"Q 30", nullptr, "30", nullptr, "Q ranges from 0.5 to 20.", nullptr, nullptr},
      {"Q not a number", nullptr, "", nullptr, "The Q value is not a number.", nullptr, nullptr},
      {"GAIN 11", nullptr, nullptr, "11", "Gain range is less than +10 dB.", nullptr, nullptr},
      {"GAIN 11 beside a new Q", nullptr, "4", "11", "Gain range is less than +10 dB.", "4", nullptr},
      {"GAIN not a number", nullptr, nullptr, "abc", "The Gain value is not a number.", nullptr, nullptr},
  };
  for (const auto &h : holds) {
    SCOPED_TRACE(h.what);
    boxes_.Push(IDYES);  // the close question
    dlg_->SendClose();
    ASSERT_TRUE(dlg_->Open());
    Activate();
    h.make();
    clock_->Advance(100);
    g_AidValue = 1u << k;  // the aid reports the band applied
    g_bAidValueReady = 1;
    clock_->Advance(1000);
    ASSERT_EQ(dlg_->Led(k)->GetState(), 1u);
    for (const auto &r : refusals) {
      SCOPED_TRACE(r.what);
      SetText(W::kFcIds[i], r.fc ? r.fc : h.held.fc.toUtf8().constData());
      SetText(W::kQIds[i], r.q ? r.q : h.held.q.toUtf8().constData());
      SetText(W::kGainIds[i], r.gain ? r.gain : h.held.gain.toUtf8().constData());
      boxes_.Clear();
      recorder_.frames.clear();
      Apply(k);
      ASSERT_EQ(boxes_.Count(), 1);
      EXPECT_EQ(boxes_.Last().text, r.message);
      EXPECT_EQ(boxes_.Last().caption, "Please again.");
      EXPECT_EQ(Fc(k), h.held.fc);
      EXPECT_EQ(Q(k), r.keptQ ? QString::fromLatin1(r.keptQ) : h.held.q);
      EXPECT_EQ(Gain(k), r.keptGain ? QString::fromLatin1(r.keptGain) : h.held.gain);
      clock_->Advance(1200);
      EXPECT_TRUE(recorder_.frames.empty());
      EXPECT_EQ(dlg_->Led(k)->GetState(), 1u);
    }
    // What the screen shows is what a save writes and Coeff. Trans sends.
    files_.Push(Path("after.ini"));
    Click(W::IDC_FILE_SAVE);
    EqSettings saved;
    ASSERT_TRUE(ReadEqSettingFile(Path("after.ini"), &saved));
    EXPECT_EQ(saved.bands[i].fc, h.held.fc);
    EXPECT_EQ(saved.bands[i].gain, h.held.gain);
    recorder_.frames.clear();
    Click(W::IDC_COEFF_TRANS);
    ASSERT_EQ(recorder_.frames.size(), 10u);
    EXPECT_EQ(recorder_.frames[i + 1], BandFrame(k, h.held));
    clock_->Advance(3300);
  }
}

// The window-free rule behind it: which box a refusal gives back, and that a band the aid
// cannot run keeps every typed text.
TEST(EqTextsAfterRefusal, OnlyTheRefusedValueGoesBack) {
  const EqBandTexts shown{"9001", "30", "11", "Peaking"};
  const EqBandTexts held{"2500", "2", "-4", "Peaking"};
  using C = EqBandCheck;
  const struct {
    C check;
    EqBandTexts out;
  } cases[] = {
      {C::Frequency, {"2500", "30", "11", "Peaking"}},     {C::FrequencyNotNumber, {"2500", "30", "11", "Peaking"}},
      {C::Q, {"9001", "2", "11", "Peaking"}},              {C::QNotNumber, {"9001", "2", "11", "Peaking"}},
      {C::Gain, {"9001", "30", "-4", "Peaking"}},          {C::GainNotNumber, {"9001", "30", "-4", "Peaking"}},
      {C::Nyquist, shown},                                 {C::Unsendable, shown},
      {C::Unstable, shown},
  };
  for (const auto &c : cases) {
    const EqBandTexts out = EqTextsAfterRefusal(c.check, shown, held);
    EXPECT_EQ(QStringList({out.fc, out.q, out.gain, out.type}), QStringList({c.out.fc, c.out.q, c.out.gain, c.out.type}))
        << static_cast<int>(c.check);
  }
}

TEST_F(FittingWindowTest, ARejectedApplyNeitherSendsItsBandNorLosesAnAcceptedOne) {
  Activate();
  SetText(W::kGainIds[2], "4");
  Apply(2);  // accepted: pending
  SetText(W::kQIds[6], "0.1");
  clock_->Advance(50);
  Apply(6);  // refused within the 100 ms
  clock_->Advance(50);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[1], BandFrame(2, {"1000", "1.0", "4", "Peaking"}));

  // Two accepted bands within 100 ms both go out, in band order.
  recorder_.frames.clear();
  SetText(W::kGainIds[5], "-6");
  Apply(5);
  clock_->Advance(30);
  Apply(2);
  clock_->Advance(100);
  EXPECT_EQ(Commands(recorder_.frames), (std::vector<uint8_t>{0x5A, 0x5A, 0x02, 0x05}));
  EXPECT_EQ(recorder_.frames[3], BandFrame(5, {"4000", "1.0", "-6", "Peaking"}));
}

TEST_F(FittingWindowTest, TheBandFrameCarriesWhatApplyChecked) {
  Activate();
  SetText(W::kGainIds[4], "4");
  Apply(4);
  SetText(W::kGainIds[4], "40");  // typed within the 100 ms: never checked, never sent
  clock_->Advance(100);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[1], BandFrame(4, {"2000", "1.0", "4", "Peaking"}));
}

TEST_F(FittingWindowTest, ApplyOutsideHalfTheSampleRateIsRefused) {
  Activate();
  const QString ini = Path("r.ini");
  WriteRaw(ini, "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=16000\r\n");
  files_.Push(ini);
  Click(W::IDC_FILE_LOAD);
  EXPECT_EQ(dlg_->SampleRate(), "16000");
  // The question about the values the file lacks (answered Yes), then the load itself names
  // the band that cannot work at this rate, and keeps the file.
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().text,
            "Band9: The Frequency value must be below half the sample rate (8000 Hz).\r\n"
            "The response graph cannot be drawn correctly with these bands, and they cannot be sent.");
  EXPECT_EQ(boxes_.Last().caption, "Please again.");
  boxes_.Clear();
  Apply(3);  // 8000 Hz low pass at 16 kHz
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text, "The Frequency value must be below half the sample rate (8000 Hz).");
  EXPECT_EQ(Fc(3), "8000");
  clock_->Advance(200);
  EXPECT_TRUE(recorder_.frames.empty());
}

// Whatever value holds the text, the operator is told it is not a number, not a range.
TEST_F(FittingWindowTest, TextThatIsNotANumberIsCalledSo) {
  Activate();
  const struct {
    const char *field;
    const std::array<int, kEqBands> *ids;
    const char *message;
  } fields[] = {
      {"FC", &W::kFcIds, "The Frequency value is not a number."},
      {"Q", &W::kQIds, "The Q value is not a number."},
      {"GAIN", &W::kGainIds, "The Gain value is not a number."},
  };
  const int k = 6;  // screen Band2
  const EqBandTexts def = EqDefaultBand(k);
  for (const auto &f : fields) {
    const int id = (*f.ids)[static_cast<size_t>(k)];
    const QString reset = id == W::kFcIds[k] ? def.fc : id == W::kQIds[k] ? def.q : def.gain;
    for (const char *text : {"abc", "nan", "inf", "-inf", "0x5", "1e1", "0,7", ""}) {
      SCOPED_TRACE(testing::Message() << f.field << " \"" << text << "\"");
      boxes_.Clear();
      SetText(id, text);
      Click(W::IDC_COEFF_TRANS);  // names the band and keeps the text
      ASSERT_EQ(boxes_.Count(), 1);
      EXPECT_EQ(boxes_.Last().text, QStringLiteral("Band2: ") + f.message);
      EXPECT_EQ(boxes_.Last().caption, "Please again.");
      EXPECT_EQ(Text(id), text);
      Apply(k);  // gives the edit back what the band held: its default
      ASSERT_EQ(boxes_.Count(), 2);
      EXPECT_EQ(boxes_.Last().text, f.message);
      EXPECT_EQ(boxes_.Last().caption, "Please again.");
      EXPECT_EQ(Text(id), reset);
      clock_->Advance(200);
      EXPECT_TRUE(recorder_.frames.empty());
    }
  }
}

// A cut deep enough leaves the aid's filter with a pole at or near the unit circle once its
// coefficients are rounded into the frame's words: refused on every way to the aid, the band
// named, though a setting file holding it loads; every gain short of that goes out.
TEST_F(FittingWindowTest, AGainThatLeavesTheFilterUnstableIsNeverSent) {
  Activate();
  const int k = 6;  // screen Band2, 500 Hz
  const QString unstable = "Band2: These values give a filter that would not be stable in the hearing aid.";
  // What went out before: numerator all zero, -a2 exactly 1.0.
  const Frame bad = Hex("A5 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 00 00 DB");
  ASSERT_EQ(BandFrame(k, {"500", "1.0", "-1000", "Peaking"}), bad);
  const struct {
    const char *gain;
    bool sent;
  } cases[] = {
      {"10", true}, {"0", true}, {"-40", true}, {"-120", true}, {"-125", false}, {"-1000", false}, {"-5000", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.gain);
    const EqBandTexts band{"500", "1.0", QString::fromLatin1(c.gain), "Peaking"};

    // Apply.
    boxes_.Clear();
    recorder_.frames.clear();
    SetText(W::kGainIds[k], c.gain);
    Apply(k);
    clock_->Advance(100);
    if (c.sent) {
      EXPECT_EQ(boxes_.Count(), 0);
      ASSERT_EQ(recorder_.frames.size(), 2u);
      EXPECT_EQ(recorder_.frames[1], BandFrame(k, band));
    } else {
      ASSERT_EQ(boxes_.Count(), 1);
      EXPECT_EQ(boxes_.Last().text, unstable);
      EXPECT_EQ(boxes_.Last().caption, "Please again.");
      EXPECT_EQ(Gain(k), c.gain);  // kept: the maths cannot say which value to change
      EXPECT_TRUE(recorder_.frames.empty());
    }

    // Coeff. Trans.
    boxes_.Clear();
    recorder_.frames.clear();
    Click(W::IDC_COEFF_TRANS);
    if (c.sent) {
      EXPECT_EQ(boxes_.Count(), 0);
      ASSERT_EQ(recorder_.frames.size(), 10u);
      EXPECT_EQ(recorder_.frames[k + 1], BandFrame(k, band));
      clock_->Advance(3300);
    } else {
      ASSERT_EQ(boxes_.Count(), 1);
      EXPECT_EQ(boxes_.Last().text, unstable);
      EXPECT_TRUE(recorder_.frames.empty());
      EXPECT_FALSE(dlg_->TransLocked());
    }
    for (const Frame &f : recorder_.frames) EXPECT_NE(f, bad);

    // File load: the file loads as it stands, sends nothing, and names a band it cannot send.
    SetText(W::kGainIds[k], "-3");
    const QString name = QStringLiteral("gain%1.ini").arg(QString::fromLatin1(c.gain));
    WriteRaw(dir_.filePath(name), QByteArray("[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND7]\r\nGAIN=") + c.gain +
                                      "\r\n[BAND3]\r\nGAIN=2\r\n");
    boxes_.Clear();
    recorder_.frames.clear();
    files_.Push(dir_.filePath(name));
    Click(W::IDC_FILE_LOAD);
    EXPECT_TRUE(recorder_.frames.empty());
    EXPECT_EQ(Gain(k), c.gain);
    EXPECT_EQ(Gain(2), "2");
    // Whether to replace the typed gain, the question about the values this short file lacks
    // (both answered Yes), then the band.
    ASSERT_EQ(boxes_.Count(), c.sent ? 2 : 3);
    EXPECT_EQ(boxes_.Records()[0].caption, "File load");
    EXPECT_EQ(boxes_.Records()[1].caption, kMissingValuesCaption);
    if (!c.sent) {
      EXPECT_EQ(boxes_.Last().text, unstable + "\r\nThese bands cannot be sent until they are corrected.");
      EXPECT_EQ(boxes_.Last().caption, "Please again.");
    }
    SetText(W::kGainIds[k], "0");
    SetText(W::kGainIds[2], "0");
  }
}

// With a sample rate of 1000 Hz most bands lie at or above half of it: the load says so and
// which, Coeff. Trans names the leftmost band that fails, and the graph has no curve.
TEST_F(FittingWindowTest, ALoadedRateTooLowForTheBandsIsToldAtOnce) {
  Activate();
  WriteRaw(Path("fs1000.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=1000\r\n");
  files_.Push(Path("fs1000.ini"));
  Click(W::IDC_FILE_LOAD);
  EXPECT_EQ(dlg_->SampleRate(), "1000");
  // The question about the values the file lacks (answered Yes), then the bands named.
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Records()[0].caption, kMissingValuesCaption);
  // Band1 (400 Hz) is below 500 Hz; Band2 (500 Hz) is not.
  EXPECT_EQ(boxes_.Last().text,
            "Band2, Band3, Band4, Band5, Band6, Band7, Band8, Band9: The Frequency value must be below half the "
            "sample rate (500 Hz).\r\n"
            "The response graph cannot be drawn correctly with these bands, and they cannot be sent.");
  EXPECT_EQ(boxes_.Last().caption, "Please again.");
  EXPECT_TRUE(recorder_.frames.empty());

  const QImage graph = GrabShot(*dlg_->GraphWidget(), "fitting_graph_fs1000.png");
  SaveWindowShot(*dlg_, "fitting_window_fs1000.png");
  EXPECT_EQ(CountColour(graph, graph.rect(), QColor(0, 50, 255)), 0);

  // Coeff. Trans names bands from the left: Band2 first, then Band3 once Band2 is fixed.
  const struct {
    const char *band2Fc;
    const char *named;
  } steps[] = {{"500", "Band2"}, {"300", "Band3"}};
  for (const auto &step : steps) {
    boxes_.Clear();
    SetText(W::kFcIds[6], step.band2Fc);
    Click(W::IDC_COEFF_TRANS);
    ASSERT_EQ(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Last().text,
              QString::fromLatin1(step.named) + ": The Frequency value must be below half the sample rate (500 Hz).");
  }
  EXPECT_TRUE(recorder_.frames.empty());

  // A rate that suits every band loads with no word of the bands (only whether to replace
  // Band2's typed FC and the question about the values this short file lacks), and the curve
  // is back.
  boxes_.Clear();
  WriteRaw(Path("fs24000.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=24000\r\n");
  files_.Push(Path("fs24000.ini"));
  Click(W::IDC_FILE_LOAD);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Records()[0].caption, "File load");
  EXPECT_EQ(boxes_.Last().caption, kMissingValuesCaption);
  EXPECT_GT(CountColour(GrabShot(*dlg_->GraphWidget(), "fitting_graph_fs24000.png"), graph.rect(), QColor(0, 50, 255)),
            300);
}

// A file may hold values that Coeff. Trans refuses: the load names each such band with its
// reason, bands with one reason together, and says whether the graph can still draw them.
TEST_F(FittingWindowTest, ALoadNamesTheBandsCoeffTransWouldRefuse) {
  Activate();
  const QString graphLine =
      "The response graph cannot be drawn correctly with these bands, and they cannot be sent.";
  const struct {
    const char *name;
    const char *content;
    QString text;
    bool curve;
  } cases[] = {
      {"q0", "FS=24000\r\n[BAND3]\r\nQ=0\r\n", "Band3: Q ranges from 0.5 to 20.\r\n" + graphLine, false},
      {"gain12", "FS=24000\r\n[BAND3]\r\nGAIN=12\r\n[BAND6]\r\nGAIN=11\r\n",
       "Band3, Band5: Gain range is less than +10 dB.\r\nThese bands cannot be sent until they are corrected.", true},
      {"fs1000q0", "FS=1000\r\n[BAND3]\r\nQ=0\r\n",
       "Band2, Band4, Band5, Band6, Band7, Band8, Band9: The Frequency value must be below half the sample rate "
       "(500 Hz).\r\nBand3: Q ranges from 0.5 to 20.\r\n" +
           graphLine,
       false},
      // Judged as the window would send the band: with its own fixed type, whatever TYPE says.
      {"unstable", "FS=24000\r\n[BAND1]\r\nGAIN=-1000\r\nTYPE=Peaking\r\n[BAND3]\r\nGAIN=-1000\r\nTYPE=High Pass\r\n",
       "Band3: These values give a filter that would not be stable in the hearing aid.\r\n"
       "These bands cannot be sent until they are corrected.",
       false},
      {"high pass ignores its gain", "FS=24000\r\n[BAND1]\r\nGAIN=-1000\r\nTYPE=Peaking\r\n", "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(QString::fromLatin1(c.name) + ".ini");
    WriteRaw(path, QByteArray("[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\n") + c.content);
    boxes_.Clear();
    files_.Push(path);
    Click(W::IDC_FILE_LOAD);
    // The question about the values the short file lacks (answered Yes), then the bands.
    ASSERT_EQ(boxes_.Count(), c.text.isEmpty() ? 1 : 2);
    EXPECT_EQ(boxes_.Records()[0].caption, kMissingValuesCaption);
    if (!c.text.isEmpty()) {
      EXPECT_EQ(boxes_.Last().text, c.text);
      EXPECT_EQ(boxes_.Last().caption, "Please again.");
    }
    const QImage graph = GrabShot(*dlg_->GraphWidget(), QStringLiteral("fitting_graph_load_%1.png").arg(c.name));
    const int curve = CountColour(graph, graph.rect(), QColor(0, 50, 255));
    if (c.curve)
      EXPECT_GT(curve, 300);
    else
      EXPECT_EQ(curve, 0);
  }
  EXPECT_TRUE(recorder_.frames.empty());
}

// What File save wrote loads again whole, even a band the aid cannot run: the load names it
// and sends nothing, Apply and Coeff. Trans keep refusing it, and another band goes out as the
// file holds it.
TEST_F(FittingWindowTest, ASavedSettingWithAnUnstableBandLoadsAgainWhole) {
  Activate();
  std::array<EqBandTexts, kEqBands> saved;
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts d = EqDefaultBand(k);
    saved[static_cast<size_t>(k)] = {QString::number(d.fc.toInt() + 10 * (k + 1)), "1.5", QString::number(-1 - k),
                                     d.type};
  }
  saved[6].gain = "-1000";  // screen Band2
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts &b = saved[static_cast<size_t>(k)];
    dlg_->SetDlgItemText(W::kFcIds[static_cast<size_t>(k)], b.fc);
    dlg_->SetDlgItemText(W::kQIds[static_cast<size_t>(k)], b.q);
    dlg_->SetDlgItemText(W::kGainIds[static_cast<size_t>(k)], b.gain);
  }
  files_.Push(Path("fit"));
  Click(W::IDC_FILE_SAVE);
  ASSERT_EQ(boxes_.Count(), 0);
  Click(W::IDC_GRAPH_CLEAR);  // back to the reset values
  recorder_.frames.clear();

  files_.Push(Path("fit.ini"));
  Click(W::IDC_FILE_LOAD);
  SaveWindowShot(*dlg_, "fitting_window_unstable_loaded.png");
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts &b = saved[static_cast<size_t>(k)];
    EXPECT_EQ(Fc(k), b.fc) << k;
    EXPECT_EQ(Q(k), b.q) << k;
    EXPECT_EQ(Gain(k), b.gain) << k;
  }
  const QString unstable = "Band2: These values give a filter that would not be stable in the hearing aid.";
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text, unstable + "\r\nThese bands cannot be sent until they are corrected.");
  EXPECT_TRUE(recorder_.frames.empty());

  Apply(2);  // screen Band3
  clock_->Advance(100);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[1], BandFrame(2, saved[2]));
  recorder_.frames.clear();
  boxes_.Clear();
  Apply(6);
  clock_->Advance(100);
  Click(W::IDC_COEFF_TRANS);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Records()[0].text, unstable);
  EXPECT_EQ(boxes_.Records()[1].text, unstable);
  EXPECT_TRUE(recorder_.frames.empty());
}

TEST_F(FittingWindowTest, CoeffTransSendsAllNineWithItsPausesAndLocksFor3300ms) {
  Activate();
  SetText(W::kGainIds[2], "6");
  SetText(W::kFcIds[1], "5000");
  // Never painted: the words still come from the texts as they stand.
  Click(W::IDC_COEFF_TRANS);
  EXPECT_EQ(Commands(recorder_.frames), (std::vector<uint8_t>{0x5A, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (int k = 0; k < kEqBands; ++k)
    EXPECT_EQ(recorder_.frames[static_cast<size_t>(k + 1)], BandFrame(k, dlg_->ReadBand(k))) << k;
  // Band index 2, Peaking 1000 Hz Q 1 gain 6: B0 = 9089295 = 0x008AB10F.
  EXPECT_EQ(Frame(recorder_.frames[3].begin() + 2, recorder_.frames[3].begin() + 6), Hex("00 8A B1 0F"));
  EXPECT_EQ(clock_->Sleeps(), std::vector<int>(10, 50));
  EXPECT_TRUE(dlg_->TransLocked());
  EXPECT_FALSE(dlg_->IsItemEnabled(W::kApplyIds[0]));
  clock_->Advance(3000);  // three healthy link ticks: still locked
  EXPECT_FALSE(dlg_->IsItemEnabled(W::kApplyIds[0]));
  EXPECT_FALSE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
  clock_->Advance(299);
  EXPECT_FALSE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
  clock_->Advance(1);
  EXPECT_FALSE(dlg_->TransLocked());
  EXPECT_TRUE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
  EXPECT_TRUE(dlg_->IsItemEnabled(W::kApplyIds[8]));
  EXPECT_EQ(recorder_.frames.size(), 10u);
}

TEST_F(FittingWindowTest, CoeffTransChecksEveryBandFirstAndSendsNothingOnAFailure) {
  Activate();
  SetText(W::kQIds[3], "0.2");    // Band9, index 3, the rightmost column
  SetText(W::kGainIds[8], "12");  // Band8, index 8, left of it: named first
  Click(W::IDC_COEFF_TRANS);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text, "Band8: Gain range is less than +10 dB.");
  EXPECT_EQ(Q(3), "0.2");  // kept for the operator to correct
  EXPECT_EQ(Gain(8), "12");
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_TRUE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
  EXPECT_FALSE(dlg_->TransLocked());
}

TEST_F(FittingWindowTest, AfterCoeffTransALostLinkKeepsTheControlsDisabled) {
  for (int lost = 0; lost < 2; ++lost) {
    SCOPED_TRACE(lost ? "device gone" : "check errors");
    g_bDeviceSeen = 1;
    g_bRxCheckError = 0;
    dlg_->SendClose();  // Yes by default
    ASSERT_TRUE(dlg_->Open());
    Activate();
    Click(W::IDC_COEFF_TRANS);
    if (lost) g_bDeviceSeen = 0; else g_bRxCheckError = 1;
    clock_->Advance(3300);
    EXPECT_FALSE(dlg_->TransLocked());
    EXPECT_FALSE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
    EXPECT_FALSE(dlg_->IsItemEnabled(W::kApplyIds[0]));
    if (!lost) {
      // Healthy again: the next link tick brings them back.
      g_bRxCheckError = 0;
      clock_->Advance(1000);
      EXPECT_TRUE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
    } else {
      clock_->Advance(5000);
      EXPECT_FALSE(dlg_->IsItemEnabled(W::IDC_COEFF_TRANS));
      EXPECT_FALSE(dlg_->IsTimerRunning(W::kTimerLinkWatch));
    }
  }
}

TEST_F(FittingWindowTest, LinkWatchFollowsCheckErrorsAndTheAidsBandMask) {
  Activate();
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(W::kApplyIds[4]));
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(W::kApplyIds[4]));

  g_AidValue = 0x0105;  // bands 0, 2 and 8
  g_bAidValueReady = 1;
  clock_->Advance(1000);
  EXPECT_EQ(g_bAidValueReady, 0);
  for (int k = 0; k < kEqBands; ++k) EXPECT_EQ(dlg_->Led(k)->GetState(), (k == 0 || k == 2 || k == 8) ? 1u : 0u) << k;
  g_AidValue = 0x0000;  // not ready: the LEDs stay
  clock_->Advance(1000);
  EXPECT_EQ(dlg_->Led(0)->GetState(), 1u);
  g_AidValue = 0x0010;
  g_bAidValueReady = 1;
  clock_->Advance(1000);
  for (int k = 0; k < kEqBands; ++k) EXPECT_EQ(dlg_->Led(k)->GetState(), k == 4 ? 1u : 0u) << k;

  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(W::kApplyIds[4]));
  EXPECT_FALSE(dlg_->IsTimerRunning(W::kTimerLinkWatch));
  EXPECT_TRUE(dlg_->IsOpen());
}

TEST_F(FittingWindowTest, SettingsFrameCarriesModePromptAndPreAttenuation) {
  Activate();
  Click(W::IDC_VOICE_PROMPT);   // step 0 straight after the reset, as the combo shows
  Click(W::IDC_CONDUCTIVE);
  EXPECT_EQ(Text(W::IDC_MODE_TEXT), "Noise Max Removal Mode");
  dlg_->Combo(W::IDC_PRE_ATT)->setCurrentIndex(5);
  dlg_->Combo(W::IDC_PRE_ATT)->activated(5);
  Click(W::IDC_SENSORY);
  EXPECT_EQ(Text(W::IDC_MODE_TEXT), "Impact Sound Reduction Mode");
  Click(W::IDC_VOICE_PROMPT);
  Click(W::IDC_NEURAL);
  EXPECT_EQ(Text(W::IDC_MODE_TEXT), "Distance Extention Mode");
  const char *const expected[] = {"A5 25 01 00 01 00", "A5 25 00 00 00 00", "A5 25 00 00 00 05",
                                  "A5 25 02 00 00 05", "A5 25 02 00 01 05", "A5 25 01 00 00 05"};
  ASSERT_EQ(recorder_.frames.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const Frame &f = recorder_.frames[i];
    ASSERT_EQ(f.size(), 23u);
    EXPECT_EQ(Frame(f.begin(), f.begin() + 6), Hex(expected[i])) << i;
    EXPECT_EQ(Frame(f.begin() + 6, f.end() - 1), Frame(16, 0)) << i;
    EXPECT_EQ(f.back(), CheckByte(f.data(), 22, kSeedDefault));
  }
}

TEST_F(FittingWindowTest, GraphClearResetsEverythingButSendsOnlyTheBeginFrame) {
  Activate();
  Click(W::IDC_RADIO_RIGHT);
  Click(W::IDC_CONDUCTIVE);
  SetText(W::kFcIds[2], "1234");
  recorder_.frames.clear();
  Click(W::IDC_GRAPH_CLEAR);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_LEFT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_RIGHT));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_NEURAL));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(W::IDC_CONDUCTIVE));
  EXPECT_EQ(Fc(2), "1000");
  EXPECT_EQ(Commands(recorder_.frames), std::vector<uint8_t>{0x5A});
}

TEST_F(FittingWindowTest, AFailedWriteIsToldOncePerAction) {
  Activate();
  recorder_.fail = true;
  Click(W::IDC_COEFF_TRANS);  // ten frames, none written
  EXPECT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  clock_->Advance(3300);
  Apply(2);  // begin frame now and the band frame later: one action, one message
  clock_->Advance(100);
  EXPECT_EQ(boxes_.Count(), 2);
  Click(W::IDC_VOICE_PROMPT);
  EXPECT_EQ(boxes_.Count(), 3);
  EXPECT_EQ(g_bTxError, 1);
}

TEST_F(FittingWindowTest, SettingFileSaveAndLoadThroughTheWindow) {
  Activate();
  SetText(W::kGainIds[6], "-2.5");
  SetText(W::kFcIds[7], "800");
  files_.Push(Path("fit"));
  Click(W::IDC_FILE_SAVE);
  ASSERT_EQ(files_.Count(), 1);
  EXPECT_TRUE(files_.Last().save);
  EXPECT_EQ(files_.Last().title, "Setting file save");
  EXPECT_EQ(files_.Last().filter, "setting file  (*.ini)|*.ini|");
  EXPECT_EQ(files_.Last().initialName, g_strFileBase + ".ini");
  EXPECT_EQ(files_.Last().defaultExt, "ini");
  ASSERT_TRUE(QFile::exists(Path("fit.ini")));

  // A hand-edited copy: another type is not applied, a gain reaches a disabled edit.
  QByteArray bytes = ReadAll(Path("fit.ini"));
  bytes.replace("[BAND2]\r\nFC=6000\r\nQ=1.0\r\nGAIN=0\r\nTYPE=Peaking", "[BAND2]\r\nFC=6000\r\nQ=1.0\r\nGAIN=0\r\nTYPE=Notch");
  bytes.replace("[BAND1]\r\nFC=400\r\nQ=0.71\r\nGAIN=0", "[BAND1]\r\nFC=400\r\nQ=0.71\r\nGAIN=5");
  WriteRaw(Path("edited.ini"), bytes);
  Click(W::IDC_GRAPH_CLEAR);
  recorder_.frames.clear();
  files_.Push(Path("edited.ini"));
  Click(W::IDC_FILE_LOAD);
  EXPECT_EQ(files_.Last().title, "File Open");
  EXPECT_EQ(files_.Last().filter, "Setting file  (*.ini)|*.ini|");
  EXPECT_EQ(Gain(6), "-2.5");
  EXPECT_EQ(Fc(7), "800");
  EXPECT_EQ(Gain(0), "5");
  EXPECT_EQ(dlg_->ReadBand(1).type, "Peaking");
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_EQ(boxes_.Count(), 0);

  // A refused file changes nothing and says why.
  WriteRaw(Path("bad.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=0\r\n[BAND3]\r\nFC=300\r\n");
  files_.Push(Path("bad.ini"));
  Click(W::IDC_FILE_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text,
            "bad.ini The file is not an environment file.\r\n"
            "The value \"0\" of \"FS\" in section WV Wizard is not a number above 0.");
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_EQ(Fc(2), "1000");
  EXPECT_EQ(dlg_->SampleRate(), "24000");

  // A save that fails is reported, and the texts stay.
  files_.Push(Path("no/such/dir/fit.ini"));
  Click(W::IDC_FILE_SAVE);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_EQ(Gain(6), "-2.5");
}

TEST_F(FittingWindowTest, TextThatIsNotWhollyANumberIsNeitherSentNorSavedNorLoaded) {
  Activate();
  // Blanks around a number are no matter: " 7 " goes out as 7 dB.
  SetText(W::kGainIds[2], " 7 ");
  Apply(2);
  clock_->Advance(100);
  EXPECT_EQ(boxes_.Count(), 0);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[1], BandFrame(2, {"1000", "1.0", "7", "Peaking"}));
  recorder_.frames.clear();

  for (const char *text : {"abc", "5abc", "", "1e1"}) {
    SCOPED_TRACE(text);
    boxes_.Clear();
    SetText(W::kGainIds[5], text);  // screen Band5
    // Coeff. Trans and File save name the band and keep the text for the operator to correct;
    // File save asks for no file.
    Click(W::IDC_COEFF_TRANS);
    Click(W::IDC_FILE_SAVE);
    ASSERT_EQ(boxes_.Count(), 2);
    for (const auto &box : boxes_.Records()) {
      EXPECT_EQ(box.text, "Band5: The Gain value is not a number.");
      EXPECT_EQ(box.caption, "Please again.");
    }
    EXPECT_EQ(files_.Count(), 0);
    EXPECT_FALSE(QFile::exists(Path("fit.ini")));
    EXPECT_EQ(Gain(5), text);
    EXPECT_FALSE(dlg_->TransLocked());
    // Apply gives back the gain the band held: its default.
    Apply(5);
    ASSERT_EQ(boxes_.Count(), 3);
    EXPECT_EQ(boxes_.Last().caption, "Please again.");
    EXPECT_EQ(Gain(5), "0");
    clock_->Advance(200);
    EXPECT_TRUE(recorder_.frames.empty());
  }

  // Numbers outside the Apply limits are saved and loaded back as they are.
  SetText(W::kGainIds[4], "40");
  SetText(W::kGainIds[6], " -3.5 ");
  files_.Push(Path("fit.ini"));
  Click(W::IDC_FILE_SAVE);
  ASSERT_TRUE(QFile::exists(Path("fit.ini")));
  Click(W::IDC_GRAPH_CLEAR);
  files_.Push(Path("fit.ini"));
  boxes_.Clear();
  Click(W::IDC_FILE_LOAD);
  // The load names at once the gain that Coeff. Trans would refuse.
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text,
            "Band4: Gain range is less than +10 dB.\r\nThese bands cannot be sent until they are corrected.");
  boxes_.Clear();
  EXPECT_EQ(Gain(4), "40");
  EXPECT_EQ(Gain(6), " -3.5 ");
  EXPECT_EQ(Gain(2), " 7 ");

  // A file holding text where a number belongs is refused whole.
  QByteArray bytes = ReadAll(Path("fit.ini"));
  bytes.replace("GAIN=40", "GAIN=abc");
  bytes.replace("FC=750", "FC=300");
  ASSERT_TRUE(bytes.contains("GAIN=abc"));
  WriteRaw(Path("text.ini"), bytes);
  Click(W::IDC_GRAPH_CLEAR);
  recorder_.frames.clear();
  files_.Push(Path("text.ini"));
  Click(W::IDC_FILE_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text,
            "text.ini The file is not an environment file.\r\n"
            "The value \"abc\" of \"GAIN\" in section BAND5 is not a number.");
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_EQ(Gain(2), "0");
  EXPECT_EQ(Gain(4), "0");
  EXPECT_EQ(Fc(7), "750");
  EXPECT_EQ(Commands(recorder_.frames), std::vector<uint8_t>{});
}

TEST_F(FittingWindowTest, MeasureFileLoadPrescribesBothEarsAndTheRadiosSwitch) {
  Activate();
  ASSERT_NO_FATAL_FAILURE(WriteAudiogram("m.txt", kSlopingLeft));
  SetText(W::kGainIds[0], "2");
  files_.Push(Path("m.txt"));
  Click(W::IDC_MEASURE_LOAD);
  EXPECT_EQ(files_.Last().title, "MEASURE FILE LOAD");
  EXPECT_EQ(files_.Last().filter, "Diagnosis file(*.dgs)|*.dgs|Measure files(*.txt)|*.txt||");
  ASSERT_TRUE(dlg_->AudiogramLoaded());
  const int peak[5] = {6, 2, 4, 5, 1};
  const char *const fcs[5] = {"500", "1000", "2000", "4000", "6000"};
  const char *const leftGains[5] = {"-3.2", "0.5", "2.6", "-0.0", "8.0"};
  const char *const rightGains[5] = {"1.2", "3.9", "1.8", "-3.8", "3.2"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Fc(peak[i]), fcs[i]);
    EXPECT_EQ(Q(peak[i]), "1.0");
    EXPECT_EQ(Gain(peak[i]), leftGains[i]) << fcs[i];
  }
  EXPECT_EQ(Fc(7), "750");
  EXPECT_EQ(Q(8), "2.0");
  EXPECT_EQ(Gain(8), "0.0");
  EXPECT_EQ(Gain(0), "2");  // bands 0 and 3 are left alone
  EXPECT_EQ(Fc(3), "8000");
  EXPECT_TRUE(dlg_->GraphModel().prescriptionShown);

  Click(W::IDC_RADIO_RIGHT);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Gain(peak[i]), rightGains[i]) << fcs[i];
  Click(W::IDC_RADIO_LEFT);
  EXPECT_EQ(Gain(6), "-3.2");
  EXPECT_TRUE(recorder_.frames.empty()) << "nothing goes to the aid";

  // After Graph Clear the radios recompute nothing.
  Click(W::IDC_GRAPH_CLEAR);
  Click(W::IDC_RADIO_RIGHT);
  EXPECT_EQ(Gain(6), "0");
  EXPECT_FALSE(dlg_->GraphModel().prescriptionShown);
}

// An ear the file holds no complete audiogram for is never fitted from the zeros in its
// place: with that ear selected the bands stay and a message names the ear; the other ear is
// prescribed as usual. Rows that are not used are named once, with the load. Nothing is sent.
TEST_F(FittingWindowTest, AnEarTheFileDoesNotHoldIsNotPrescribed) {
  Activate();
  const QString rightRows = QStringLiteral("250\t45\r\n500\t45\r\n1000\t45\r\n2000\t45\r\n4000\t45\r\n8000\t45\r\n");
  const QString noLevels = QStringLiteral("The file holds no levels for the %1 ear%2, so no prescription is made for it. "
                                          "The bands keep the values they hold.");
  const struct {
    const char *what;
    QString text;
    QString notes;                 // told with the load
    QString leftWhy, rightWhy;     // empty: the ear is prescribed
  } cases[] = {
      {"\"Left Ear\" followed at once by \"Right Ear\"", "Left Ear\r\nRight Ear\r\n" + rightRows, "",
       noLevels.arg("left", ""), ""},
      {"the left ear without 2000 Hz, the right with 6000 Hz in place of 2000 Hz",
       "Left Ear\r\n250\t30\r\n500\t30\r\n1000\t30\r\n4000\t30\r\n8000\t30\r\nRight Ear\r\n250\t45\r\n500\t45\r\n"
       "1000\t45\r\n6000\t45\r\n4000\t45\r\n8000\t45\r\n",
       "The row at 6000 Hz of the right ear is not used: the file's frequencies are 250, 500, 1000, 2000, 4000 and "
       "8000 Hz.",
       noLevels.arg("left", " at 2000 Hz"), noLevels.arg("right", " at 2000 Hz")},
      {"the left ear's 500 Hz given twice with different levels",
       "Left Ear\r\n250\t30\r\n500\t30\r\n500\t35\r\n1000\t30\r\n2000\t30\r\n4000\t30\r\n8000\t30\r\nRight Ear\r\n" +
           rightRows,
       "500 Hz of the left ear is given twice with different levels (30, 35); none of them is used.",
       noLevels.arg("left", " at 500 Hz"), ""},
      {"both ears whole", "Left Ear\r\n" + rightRows + "Right Ear\r\n" + rightRows, "", "", ""},
  };
  const std::array<int, 5> peak = {6, 2, 4, 5, 1};
  const QStringList flatGains = {"1.2", "3.9", "1.8", "-3.8", "3.2"};  // any flat audiogram
  for (const auto &c : cases) {
    for (int first = 0; first < 2; ++first) {
      SCOPED_TRACE(std::string(c.what) + (first ? ", Right selected" : ", Left selected"));
      // With `ear` selected: whether to replace the typed gains (asked by `askedBy`, answered
      // Yes; none when empty), the box shown (none for an empty text) and the bands.
      const auto expectEar = [&](int ear, const QString &notes, const QString &askedBy) {
        const QString &why = ear ? c.rightWhy : c.leftWhy;
        QStringList lines;
        if (!notes.isEmpty()) lines << notes;
        if (!why.isEmpty()) lines << why;
        const int asked = askedBy.isEmpty() ? 0 : 1;
        ASSERT_EQ(boxes_.Count(), asked + (lines.isEmpty() ? 0 : 1));
        if (asked) {
          EXPECT_EQ(boxes_.Records()[0].caption, askedBy);
        }
        if (!lines.isEmpty()) {
          EXPECT_EQ(boxes_.Last().text, lines.join(QStringLiteral("\r\n")));
          EXPECT_EQ(boxes_.Last().caption, why.isEmpty() ? kRowsNotUsedCaption : kNoPrescriptionCaption);
        }
        for (size_t i = 0; i < peak.size(); ++i)
          EXPECT_EQ(Gain(peak[i]), why.isEmpty() ? flatGains[static_cast<qsizetype>(i)] : QStringLiteral("1.5")) << i;
        EXPECT_EQ(dlg_->GraphModel().prescriptionShown, why.isEmpty());
      };
      const auto resetGains = [&] {
        for (int k = 0; k < kEqBands; ++k) SetText(W::kGainIds[static_cast<size_t>(k)], "1.5");
        boxes_.Clear();
      };
      Click(first ? W::IDC_RADIO_RIGHT : W::IDC_RADIO_LEFT);
      resetGains();
      WriteRaw(Path("ears.txt"), c.text.toLatin1());
      files_.Push(Path("ears.txt"));
      Click(W::IDC_MEASURE_LOAD);
      ASSERT_TRUE(dlg_->AudiogramLoaded()) << "the file loads";
      expectEar(first, c.notes, "Measure file load");
      resetGains();
      Click(first ? W::IDC_RADIO_LEFT : W::IDC_RADIO_RIGHT);
      // The radio asks only when the ear's prescription would replace the gains.
      expectEar(1 - first, QString(), (first ? c.leftWhy : c.rightWhy).isEmpty() ? (first ? "Left" : "Right") : "");
      EXPECT_TRUE(recorder_.frames.empty()) << "nothing goes to the aid";
    }
  }
}

TEST_F(FittingWindowTest, AnUnreadableAudiogramIsRefusedAndTheBandsStay) {
  Activate();
  SetText(W::kGainIds[6], "1.5");
  WriteRaw(Path("bad.txt"), "Left Ear\r\nRight Ear\r\n250\t1\r\n");
  WriteRaw(Path("level.txt"), "Left Ear\r\nRight Ear\r\n250\t1\r\n500\t2\r\n1000\t3\r\n2000\t4\r\n4000\t5\r\n8000\t999\r\n");
  const struct {
    const char *name;
    QString text;
  } cases[] = {
      // A typed name of a file that does not exist says so.
      {"missing.txt", "Not a supported file.\r\nCannot open \"" + QDir::toNativeSeparators(Path("missing.txt")) +
                          "\": No such file or directory"},
      {"bad.txt", "Not a supported file."},
      {"level.txt", "Not a supported file.\r\nThe level \"999\" at 8000 Hz of the right ear is not a number from 0 to 103."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    files_.Push(Path(c.name));
    Click(W::IDC_MEASURE_LOAD);
    // Whether to replace the typed gain (Yes), then why the file is refused.
    ASSERT_EQ(boxes_.Count(), 2);
    EXPECT_EQ(boxes_.Records()[0].caption, "Measure file load");
    EXPECT_EQ(boxes_.Last().text, c.text) << boxes_.Last().text.toStdString();
    EXPECT_EQ(boxes_.Last().caption, "Please choose again.");
    EXPECT_EQ(Gain(6), "1.5");
    EXPECT_EQ(Fc(7), "750");
    EXPECT_FALSE(dlg_->AudiogramLoaded());
  }
}

// The band texts, the sample rate and the prescription state: what a file load may change.
struct FittingView {
  QStringList texts;
  QString sampleRate;
  bool audiogramLoaded;
  std::array<double, 5> drawn;
  bool operator==(const FittingView &) const = default;
};

FittingView ViewOf(CWV_MIRFIT &dlg) {
  FittingView v;
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts b = dlg.ReadBand(k);
    v.texts << b.fc << b.q << b.gain << b.type;
  }
  v.sampleRate = dlg.SampleRate();
  v.audiogramLoaded = dlg.AudiogramLoaded();
  v.drawn = dlg.GraphModel().prescription;
  return v;
}

// A setting file cut short, or holding only its marker, is loaded only after the question;
// No leaves every band and the sample rate as they were, Yes loads what the file holds and
// the reset values for the rest.
TEST_F(FittingWindowTest, ACutSettingFileLoadsOnlyAfterTheQuestion) {
  Activate();
  SetText(W::kGainIds[6], "-2.5");
  SetText(W::kFcIds[7], "800");
  SetText(W::kGainIds[8], "3");
  files_.Push(Path("fit"));
  Click(W::IDC_FILE_SAVE);
  const QByteArray whole = ReadAll(Path("fit.ini"));
  const struct {
    const char *name;
    QByteArray file;
    int answer;
    bool loaded;
  } cases[] = {
      {"whole: no question", whole, IDNO, true},
      {"20 %, no", CutToPercent(whole, 20), IDNO, false},
      {"20 %, yes", CutToPercent(whole, 20), IDYES, true},
      {"only the marker, no", FirstLines(whole, 2), IDNO, false},
      // Cut inside BAND7's GAIN: -2.5 is never read as -2; after Yes it is the reset "0".
      {"inside a value, no", CutAfter(whole, "[BAND7]", "GAIN=-2"), IDNO, false},
      {"inside a value, yes", CutAfter(whole, "[BAND7]", "GAIN=-2"), IDYES, true},
      {"only the marker, yes: the reset values", FirstLines(whole, 2), IDYES, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // What the operator has on the screen now: other texts, another rate from a file.
    WriteRaw(Path("now.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=16000\r\n");
    files_.Push(Path("now.ini"));
    Click(W::IDC_FILE_LOAD);
    SetText(W::kGainIds[6], "1.5");
    SetText(W::kFcIds[7], "900");
    const FittingView before = ViewOf(*dlg_);
    WriteRaw(Path("cut.ini"), c.file);
    EqSettings expected;
    MissingValues missing;
    ASSERT_TRUE(ReadEqSettingFile(Path("cut.ini"), &expected, &missing));
    boxes_.Clear();
    recorder_.frames.clear();
    boxes_.Push(IDYES);  // replace the typed texts
    boxes_.Push(c.answer);
    files_.Push(Path("cut.ini"));
    Click(W::IDC_FILE_LOAD);

    ASSERT_EQ(boxes_.Count(), missing.Any() ? 2 : 1);
    EXPECT_EQ(boxes_.Records()[0].caption, "File load");
    if (missing.Any()) {
      EXPECT_EQ(boxes_.Last().caption, "Missing values");
      EXPECT_TRUE(boxes_.Last().text.contains(QStringLiteral("cut.ini: %1 of the 37 values").arg(missing.missing)))
          << boxes_.Last().text.toStdString();
      EXPECT_EQ(boxes_.Last().text.contains("The file ends inside the value of \"GAIN\" in section BAND7"),
                !c.file.endsWith('\n'));
    }
    EXPECT_TRUE(recorder_.frames.empty());
    if (!c.loaded) {
      EXPECT_TRUE(ViewOf(*dlg_) == before);
      continue;
    }
    EXPECT_EQ(dlg_->SampleRate(), expected.sampleRate);
    for (int k = 0; k < kEqBands; ++k) {
      const EqBandTexts &e = expected.bands[static_cast<size_t>(k)];
      EXPECT_EQ(Fc(k), e.fc) << k;
      EXPECT_EQ(Q(k), e.q) << k;
      EXPECT_EQ(Gain(k), e.gain) << k;
    }
  }
  // The marker-only file put back the reset values.
  EXPECT_EQ(dlg_->SampleRate(), "24000");
  EXPECT_EQ(Gain(6), "0");
  EXPECT_EQ(Fc(7), "750");
}

// The prescription from an analysis file cut short: No keeps the bands and the prescription
// made from the last file; Yes prescribes from what the file holds, the rest read as 5.
TEST_F(FittingWindowTest, ACutAudiogramIsPrescribedOnlyAfterTheQuestion) {
  Activate();
  MeasurementData d;
  for (int b = 0; b < kSemiBands; ++b) {
    d.levels[static_cast<size_t>(SemiLevelIndex(0, b))] = static_cast<LevelCode>(10 + 10 * b);
    d.levels[static_cast<size_t>(SemiLevelIndex(1, b))] = 45;
  }
  const MeasurementTargets saved = MeasurementSaveTargets(Path("m"));
  ASSERT_TRUE(WriteMeasurementResult(saved, d, SixBandAnalysisTables(ClientInfo{}, d.levels)));
  const QByteArray whole = ReadAll(saved.analysisPath);
  // The left ear's thresholds at 250 .. 8000 Hz, 6 kHz the mean of 4 and 8 kHz: the whole
  // file's levels; at 5 % the file ends before its first level, and every one reads 5.
  const EqThresholds fixture = {10, 20, 30, 40, 50, 55, 60};
  const EqThresholds flat = {5, 5, 5, 5, 5, 5, 5};
  const struct {
    const char *name;
    int percent;
    int answer;
    bool loaded;
    EqThresholds left;
  } cases[] = {
      {"whole: no question", 100, IDNO, true, fixture},
      {"50 %, no", 50, IDNO, false, {}},
      {"5 %, no", 5, IDNO, false, {}},
      {"5 %, yes", 5, IDYES, true, flat},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    files_.Push(saved.textPath);
    Click(W::IDC_MEASURE_LOAD);
    ASSERT_TRUE(dlg_->AudiogramLoaded());
    SetText(W::kGainIds[0], "2");
    const FittingView before = ViewOf(*dlg_);
    WriteRaw(Path("cut.dgs"), CutToPercent(whole, c.percent));
    boxes_.Clear();
    boxes_.Push(c.answer);
    files_.Push(Path("cut.dgs"));
    Click(W::IDC_MEASURE_LOAD);

    ASSERT_EQ(boxes_.Count(), c.percent < 100 ? 1 : 0);
    if (c.percent < 100) {
      EXPECT_EQ(boxes_.Last().caption, "Missing values");
      EXPECT_TRUE(boxes_.Last().text.contains(QStringLiteral("of the 512 values"))) << boxes_.Last().text.toStdString();
    }
    if (!c.loaded) {
      EXPECT_TRUE(ViewOf(*dlg_) == before);
      continue;
    }
    EXPECT_TRUE(dlg_->AudiogramLoaded());
    const EqEarFit fit = ApplyPrescriptionForEar(CalcPrescription(c.left));
    EXPECT_EQ(Gain(6), FormatEqGain(fit.gain[1]));
    EXPECT_EQ(Gain(1), FormatEqGain(fit.gain[5]));
  }
  // At 5 % the left ear's thresholds beyond the first keys are all defaults: a flat audiogram.
  EXPECT_EQ(Gain(6), "1.2");
}

// Typed work is not replaced unasked: with a gain typed and applied, File load, Measure file
// load, either radio and Graph Clear ask once, before anything else. No keeps every box, the
// radios and the sample rate, asks for no file and sends nothing; Yes goes on as before.
TEST_F(FittingWindowTest, ReplacingTypedBandsAsksFirst) {
  const QString prompt = QStringLiteral(
      "저장하지 않은 밴드 값이 있습니다. 바꾸시겠습니까?\r\n"
      "The bands hold values that are not saved. Do you want to replace them?");
  ASSERT_NO_FATAL_FAILURE(WriteAudiogram("m.txt", kSlopingLeft));
  ASSERT_NO_FATAL_FAILURE(WriteAudiogram("flat.txt", {45, 45, 45, 45, 45, 45}));
  WriteRaw(Path("fit.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=22050\r\n[BAND3]\r\nGAIN=5\r\n");
  const struct {
    const char *what;
    int id;
    const char *caption;
    const char *file;      // given to the file dialog after Yes
    const char *band3Gain;  // screen Band3 (index 2) after Yes
    bool leftAfterYes;
    std::vector<uint8_t> sentAfterYes;
  } actions[] = {
      {"File load", W::IDC_FILE_LOAD, "File load", "fit.ini", "5", true, {}},
      {"Measure file load", W::IDC_MEASURE_LOAD, "Measure file load", "flat.txt", "3.9", true, {}},
      {"Right", W::IDC_RADIO_RIGHT, "Right", nullptr, "3.9", false, {}},
      {"Left again", W::IDC_RADIO_LEFT, "Left", nullptr, "0.5", true, {}},
      {"Graph Clear", W::IDC_GRAPH_CLEAR, "Graph Clear", nullptr, "0", true, {0x5A}},
  };
  for (const auto &a : actions) {
    for (const int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(testing::Message() << a.what << (answer == IDYES ? ", Yes" : ", No"));
      boxes_.Push(IDYES);  // the close question
      dlg_->SendClose();
      ASSERT_TRUE(dlg_->Open());
      Activate();
      files_.Push(Path("m.txt"));
      Click(W::IDC_MEASURE_LOAD);  // the left ear's prescription: Band3 0.5
      ASSERT_EQ(Gain(2), "0.5");
      SetText(W::kGainIds[2], "2");
      Apply(2);
      clock_->Advance(100);
      const FittingView before = ViewOf(*dlg_);
      const int dialogs = files_.Count();
      boxes_.Clear();
      recorder_.frames.clear();
      boxes_.Push(answer);
      if (a.file && answer == IDYES) files_.Push(Path(a.file));
      Click(a.id);
      ASSERT_GE(boxes_.Count(), 1);
      EXPECT_EQ(boxes_.Records()[0].text, prompt);
      EXPECT_EQ(boxes_.Records()[0].caption, a.caption);
      EXPECT_EQ(boxes_.Records()[0].buttons, MbButtons::YesNo);
      EXPECT_EQ(boxes_.Count(), a.file && QByteArray(a.file).endsWith(".ini") && answer == IDYES ? 2 : 1)
          << "only the short file's own question follows";
      clock_->Advance(200);
      if (answer == IDNO) {
        EXPECT_TRUE(ViewOf(*dlg_) == before);
        EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_LEFT));
        EXPECT_FALSE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_RIGHT));
        EXPECT_EQ(files_.Count(), dialogs);
        EXPECT_TRUE(recorder_.frames.empty());
        continue;
      }
      EXPECT_EQ(Gain(2), a.band3Gain);
      EXPECT_EQ(dlg_->IsDlgButtonChecked(W::IDC_RADIO_LEFT), a.leftAfterYes);
      EXPECT_EQ(dlg_->IsDlgButtonChecked(W::IDC_RADIO_RIGHT), !a.leftAfterYes);
      EXPECT_EQ(files_.Count(), dialogs + (a.file ? 1 : 0));
      EXPECT_EQ(Commands(recorder_.frames), a.sentAfterYes);
      // The bands now hold what the action put there: the next action asks nothing.
      boxes_.Clear();
      Click(W::IDC_GRAPH_CLEAR);
      EXPECT_EQ(boxes_.Count(), 0);
    }
  }
}

// The question comes only where typed work would be lost: not after File save, not for an
// action that replaces other bands, not for a radio whose ear the file does not hold.
TEST_F(FittingWindowTest, OnlyUnsavedWorkIsAskedAbout) {
  Activate();
  WriteRaw(Path("left.txt"), "Left Ear\r\n250\t30\r\n500\t30\r\n1000\t30\r\n2000\t30\r\n4000\t30\r\n8000\t30\r\n"
                             "Right Ear\r\n250\t45\r\n500\t45\r\n1000\t45\r\n4000\t45\r\n8000\t45\r\n6000\t45\r\n");
  // Typed, then typed back: nothing is lost.
  SetText(W::kGainIds[5], "3");
  SetText(W::kGainIds[5], "0");
  Click(W::IDC_GRAPH_CLEAR);
  EXPECT_EQ(boxes_.Count(), 0);
  // Typed and saved.
  SetText(W::kGainIds[5], "3");
  files_.Push(Path("fit.ini"));
  Click(W::IDC_FILE_SAVE);
  files_.Push(Path("fit.ini"));
  Click(W::IDC_FILE_LOAD);
  EXPECT_EQ(boxes_.Count(), 0);
  // A typed FC of Band1, which no prescription touches: the loads of an audiogram and the
  // radios leave it, File load and Graph Clear would not.
  SetText(W::kFcIds[0], "300");
  files_.Push(Path("left.txt"));
  Click(W::IDC_MEASURE_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);  // only the right ear's 6000 Hz row, not used
  EXPECT_EQ(boxes_.Last().caption, kRowsNotUsedCaption);
  EXPECT_EQ(Gain(5), "-3.8");
  boxes_.Clear();
  // The right ear lacks 2000 Hz: the radio shows why and replaces nothing, so asks nothing.
  SetText(W::kGainIds[5], "1");
  Click(W::IDC_RADIO_RIGHT);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, kNoPrescriptionCaption);
  EXPECT_EQ(Gain(5), "1");
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_RIGHT));
  // Back to the left ear: its prescription would replace the typed gain.
  recorder_.frames.clear();
  boxes_.Push(IDNO);
  Click(W::IDC_RADIO_LEFT);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().caption, "Left");
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_RIGHT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(W::IDC_RADIO_LEFT));
  EXPECT_EQ(Gain(5), "1");
  // Band1's FC alone still counts for what replaces every band.
  SetText(W::kGainIds[5], "-3.8");
  boxes_.Clear();
  boxes_.Push(IDNO);
  Click(W::IDC_FILE_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, "File load");
  EXPECT_EQ(Fc(0), "300");
  EXPECT_TRUE(recorder_.frames.empty());
}

// The close question says so when the bands hold what is not saved: typed work, applied or
// not, or a setting an upload cut short may have left in part in the aid. The questions
// before File load (every band) and Measure file load (the prescribed bands) ask by the same
// account, band by band: a prescription after a cut upload leaves Band1 and Band9 as that
// upload had them, so they stay unsaved as typed values there would.
TEST_F(FittingWindowTest, TheCloseAndReplaceQuestionsNameBandsThatAreNotSaved) {
  const QString plain = QStringLiteral("종료 하시겠습니까?\r\nAre you sure you want to quit?");
  const QString unsaved = QStringLiteral(
      "저장하지 않은 밴드 값이 있습니다. 종료 하시겠습니까?\r\n"
      "The bands hold values that are not saved. Are you sure you want to quit?");
  const QString replace = QStringLiteral(
      "저장하지 않은 밴드 값이 있습니다. 바꾸시겠습니까?\r\n"
      "The bands hold values that are not saved. Do you want to replace them?");
  WriteRaw(Path("fit.ini"), "[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND3]\r\nGAIN=5\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteAudiogram("m.txt", kSlopingLeft));
  const auto save = [&] {
    files_.Push(Path("saved.ini"));
    Click(W::IDC_FILE_SAVE);
  };
  const auto cutUpload = [&] {
    {
      CutLink link(3);
      Click(W::IDC_COEFF_TRANS);
    }
    clock_->Advance(3300);  // the controls come back after the upload's lock
  };
  const struct {
    const char *what;
    std::function<void()> make;
    bool unsavedAsked;      // the close question
    bool fileLoadAsks;      // replaces every band
    bool measureLoadAsks;   // replaces the prescribed bands
  } cases[] = {
      {"nothing typed", [] {}, false, false, false},
      {"typed", [&] { SetText(W::kQIds[2], "2"); }, true, true, true},
      {"typed in Band1, which no prescription replaces", [&] { SetText(W::kFcIds[0], "300"); }, true, true, false},
      {"typed and applied",
       [&] {
         SetText(W::kGainIds[2], "2");
         Apply(2);
       },
       true, true, true},
      {"typed and sent by Coeff. Trans",
       [&] {
         SetText(W::kGainIds[2], "2");
         Click(W::IDC_COEFF_TRANS);
       },
       true, true, true},
      {"typed and saved",
       [&] {
         SetText(W::kGainIds[2], "2");
         save();
       },
       false, false, false},
      {"loaded", [&] { files_.Push(Path("fit.ini")); Click(W::IDC_FILE_LOAD); }, false, false, false},
      {"typed and cleared", [&] { SetText(W::kGainIds[2], "2"); Click(W::IDC_GRAPH_CLEAR); }, false, false, false},
      {"an upload cut short", cutUpload, true, true, true},
      {"an upload cut short, then saved",
       [&] {
         cutUpload();
         save();
       },
       false, false, false},
      {"an upload cut short, then loaded",
       [&] {
         cutUpload();
         files_.Push(Path("fit.ini"));
         boxes_.Push(IDYES);
         Click(W::IDC_FILE_LOAD);
         EXPECT_EQ(Gain(2), "5");
       },
       false, false, false},
      {"an upload cut short, then cleared",
       [&] {
         cutUpload();
         boxes_.Clear();
         boxes_.Push(IDYES);
         Click(W::IDC_GRAPH_CLEAR);
         // Asked first, the bands not being saved (the dead link's message follows).
         ASSERT_GE(boxes_.Count(), 1);
         EXPECT_EQ(boxes_.Records().front().caption, "Graph Clear");
       },
       false, false, false},
      {"an upload cut short, then prescribed",
       [&] {
         cutUpload();
         files_.Push(Path("m.txt"));
         boxes_.Push(IDYES);
         Click(W::IDC_MEASURE_LOAD);
         EXPECT_EQ(Gain(2), "0.5");
       },
       true, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    g_bTxError = 0;
    Activate();
    c.make();
    clock_->Advance(3300);
    for (const auto &[id, caption, asks] : {std::tuple{W::IDC_FILE_LOAD, "File load", c.fileLoadAsks},
                                            std::tuple{W::IDC_MEASURE_LOAD, "Measure file load", c.measureLoadAsks}}) {
      SCOPED_TRACE(caption);
      boxes_.Clear();
      boxes_.Push(IDNO);
      const int dialogs = files_.Count();
      Click(id);  // answered No when asked; the file dialog is cancelled when not
      EXPECT_EQ(boxes_.Count(), asks ? 1 : 0);
      if (asks && boxes_.Count() > 0) {
        EXPECT_EQ(boxes_.Last().text, replace);
        EXPECT_EQ(boxes_.Last().caption, caption);
      }
      EXPECT_EQ(files_.Count(), dialogs + (asks ? 0 : 1));
    }
    boxes_.Clear();
    boxes_.Push(IDNO);
    dlg_->SendClose();
    ASSERT_EQ(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Last().text, c.unsavedAsked ? unsaved : plain);
    EXPECT_EQ(boxes_.Last().caption, "EXIT");
    EXPECT_TRUE(dlg_->IsOpen());
    boxes_.Push(IDYES);
    dlg_->SendClose();
    ASSERT_FALSE(dlg_->IsOpen());
    ASSERT_TRUE(dlg_->Open());
  }
}

// The new questions and the cut-short upload's message as the real boxes show them, over
// the window with its typed band: grabbed, and answered No (the message: OK).
TEST_F(FittingWindowTest, GrabShowsTheQuestionsAboutBandsNotSaved) {
  Activate();
  SetText(W::kGainIds[2], "2");
  Apply(2);
  clock_->Advance(100);
  SaveWindowShot(*dlg_, "fitting_window_typed.png");
  SetMessageBoxPresenter(nullptr);
  struct Shown {
    QString title, text;
    bool noButton = false;
    QImage image;
  };
  const auto showAndGrab = [&](const QString &fileName, const std::function<void()> &act) {
    Shown shown;
    auto *poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->isVisible()) continue;
        poll->stop();
        poll->deleteLater();
        shown = {box->windowTitle(), box->text(), box->button(QMessageBox::No) != nullptr,
                 GrabShot(*box, fileName)};
        (shown.noButton ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok))->click();
        return;
      }
    });
    poll->start();
    act();
    return shown;
  };
  const Shown replace = showAndGrab("fitting_question_replace.png", [&] { Click(W::IDC_FILE_LOAD); });
  EXPECT_EQ(replace.title, "File load");
  EXPECT_EQ(replace.text, "저장하지 않은 밴드 값이 있습니다. 바꾸시겠습니까?\n"
                          "The bands hold values that are not saved. Do you want to replace them?");
  EXPECT_TRUE(replace.noButton);
  EXPECT_EQ(files_.Count(), 0);
  const Shown close = showAndGrab("fitting_question_close.png", [&] { dlg_->SendClose(); });
  EXPECT_EQ(close.title, "EXIT");
  EXPECT_TRUE(close.text.startsWith("저장하지 않은 밴드 값이 있습니다."));
  EXPECT_TRUE(dlg_->IsOpen());
  SetText(W::kGainIds[2], "0");
  CutLink link(2);
  const Shown cut = showAndGrab("fitting_message_upload_cut.png", [&] { Click(W::IDC_COEFF_TRANS); });
  EXPECT_EQ(cut.title, "Error Occurred");
  EXPECT_TRUE(cut.text.endsWith("File save before you close this window: it opens again with the default bands."));
  SetMessageBoxPresenter(&boxes_);
  for (const Shown *s : {&replace, &close, &cut}) EXPECT_GT(s->image.width(), 200);
}

TEST_F(FittingWindowTest, ClosingAsksAndSendsTheClosingFrames) {
  Activate();
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dlg_->GetDlgItem(W::kFcIds[0]), &press);
    QKeyEvent press2(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dlg_.get(), &press2);
  }
  EXPECT_TRUE(dlg_->IsOpen());
  EXPECT_EQ(boxes_.Count(), 0);

  boxes_.Push(IDNO);
  dlg_->SendClose();
  EXPECT_TRUE(dlg_->IsOpen());
  EXPECT_EQ(boxes_.Last().text, "종료 하시겠습니까?\r\nAre you sure you want to quit?");
  EXPECT_EQ(boxes_.Last().caption, "EXIT");
  EXPECT_EQ(boxes_.Last().buttons, MbButtons::YesNo);
  EXPECT_TRUE(recorder_.frames.empty());

  g_AidValue = 0x1FF;
  g_bAidValueReady = 1;
  clock_->Advance(1000);
  boxes_.Push(IDYES);
  dlg_->SendClose();
  EXPECT_FALSE(dlg_->IsOpen());
  ASSERT_EQ(recorder_.frames.size(), 3u);
  EXPECT_EQ(recorder_.frames[0][1], kBegin);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(recorder_.frames[i].size(), 8u);
    EXPECT_EQ(recorder_.frames[i][1], 0x12);
    EXPECT_EQ(recorder_.frames[i][2], 0xAA);
  }
  EXPECT_EQ(clock_->Sleeps(), std::vector<int>{20});
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  EXPECT_EQ(g_nRxFrameLen, 6);
  EXPECT_EQ(g_bModeConfirmed, 0);
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
}

TEST_F(FittingWindowTest, CursorFollowsClicksAndSurvivesReopening) {
  Activate();
  MouseClick(dlg_->GraphWidget(), QPoint(420, 300) - eqgraph::kGraphRect.topLeft());
  EXPECT_TRUE(dlg_->Cursor().on);
  EXPECT_EQ(dlg_->Cursor().hz, 1000u);
  Click(W::IDC_GRAPH_CLEAR);
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->Open());
  EXPECT_TRUE(dlg_->Cursor().on);
  EXPECT_EQ(dlg_->Cursor().hz, 1000u);
  MouseClick(dlg_.get(), QPoint(800, 100));  // outside the graph
  EXPECT_FALSE(dlg_->Cursor().on);
}

TEST(EqGraphClick, TheClickTableMapsPixelsToFrequencyAndLevel) {
  struct Case {
    int x, y;
    bool on;
    uint32_t hz;
    int db;
    int readout;
  } const cases[] = {
      {50, 219, true, 19, 15, 26},     {201, 300, true, 96, 5, 96},      {202, 301, true, 100, 4, 100},
      {420, 555, true, 1000, -29, 1000}, {639, 556, true, 10000, -30, 10000}, {659, 557, true, 13000, -30, 13000},
      {660, 400, true, 13000, -9, 13000}, {661, 400, true, 13300, -9, 13000}, {704, 400, true, 19700, -9, 13000},
      {49, 400, false, 0, 0, 0},       {705, 400, false, 0, 0, 0},       {300, 558, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EqCursor cur;
    EqGraphClick(&cur, c.x, c.y);
    EXPECT_EQ(cur.on, c.on) << c.x << "," << c.y;
    if (!c.on) continue;
    EXPECT_EQ(cur.hz, c.hz) << c.x << "," << c.y;
    EXPECT_EQ(cur.db, c.db) << c.x << "," << c.y;
    EXPECT_EQ(EqCursorReadoutHz(cur.hz), c.readout) << c.x;
  }
  // y 218 matches no row: the previous row stays (none yet: row 0, +15 dB).
  EqCursor cur;
  EqGraphClick(&cur, 300, 218);
  EXPECT_EQ(cur.db, 15);
  EqGraphClick(&cur, 300, 400);
  EqGraphClick(&cur, 300, 218);
  EXPECT_EQ(cur.db, -9);
}

TEST(EqGraphPaint, TheCurveBreaksOutsideItsRangeAndAtNonFinitePoints) {
  EqTotalResponse total{};
  total.fill(0.0);
  for (int n = 3000; n < 4000; ++n) total[static_cast<size_t>(n)] = 20.0;  // above 14.8
  for (int n = 6000; n < 6100; ++n) total[static_cast<size_t>(n)] = std::nan("");
  EqGraphModel m;
  m.total = &total;
  QImage img(eqgraph::kGraphRect.size(), QImage::Format_RGB32);
  QPainter p(&img);
  p.translate(-eqgraph::kGraphRect.topLeft());
  PaintEqGraph(p, m);
  p.end();
  auto blueAt = [&](double hz, double db) {
    const QPointF c = eqgraph::ToClient(eqgraph::LogicalX(hz), 10 * db) - eqgraph::kGraphRect.topLeft();
    for (int dy = -2; dy <= 2; ++dy)
      if (img.pixelColor(static_cast<int>(std::round(c.x())), static_cast<int>(std::round(c.y())) + dy) == QColor(0, 50, 255))
        return true;
    return false;
  };
  EXPECT_TRUE(blueAt(1000, 0));
  EXPECT_FALSE(blueAt(3500, 0));
  EXPECT_FALSE(blueAt(3500, 20));  // out of range: not drawn either
  EXPECT_TRUE(blueAt(5000, 0));
  EXPECT_FALSE(blueAt(6050, 0));
  EXPECT_TRUE(blueAt(8000, 0));
}

// With an audiogram loaded the window shows the blue response, the red prescription through its
// five targets, and the cursor's readout where the graph was clicked.
TEST_F(FittingWindowTest, GrabShowsResponsePrescriptionAndCursor) {
  Activate();
  ASSERT_NO_FATAL_FAILURE(WriteAudiogram("m.txt", kSlopingLeft));
  files_.Push(Path("m.txt"));
  Click(W::IDC_MEASURE_LOAD);
  g_AidValue = 0x0045;
  g_bAidValueReady = 1;
  clock_->Advance(1000);
  MouseClick(dlg_->GraphWidget(), QPoint(500, 330) - eqgraph::kGraphRect.topLeft());
  SaveWindowShot(*dlg_, "fitting_window.png");
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");
  const QImage graph = GrabShot(*dlg_->GraphWidget(), "fitting_graph.png");
  const QPoint origin = eqgraph::kGraphRect.topLeft();
  const QRect plot = QRect(QPoint(50, 219), QPoint(703, 554)).translated(-origin);
  const QColor blue(0, 50, 255), red(255, 0, 0), cursor(50, 50, 50);
  EXPECT_GT(CountColour(graph, plot, blue), 300);
  EXPECT_GT(CountColour(graph, plot, red), 100);
  const EqGraphModel m = dlg_->GraphModel();
  ASSERT_TRUE(m.prescriptionShown);
  const double kHz[5] = {500, 1000, 2000, 4000, 6000};
  for (size_t i = 0; i < 5; ++i) {
    const QPoint at = eqgraph::ToClient(eqgraph::LogicalX(kHz[i]), std::trunc(m.prescription[i] * 10)).toPoint() - origin;
    if (!plot.contains(at)) continue;  // a target off the scale is clipped
    EXPECT_GT(CountColour(graph, QRect(at - QPoint(3, 3), QSize(7, 7)), red), 0) << kHz[i] << " Hz";
  }
  // The readout and its dot near the click, nowhere else inside the frame (drawn in the same
  // dark grey).
  const QRect nearClick(QPoint(500, 330) - origin - QPoint(70, 40), QSize(140, 80));
  EXPECT_GT(CountColour(graph, nearClick, cursor), 20);
  EXPECT_EQ(CountColour(graph, plot.adjusted(2, 2, -2, -2), cursor), CountColour(graph, nearClick, cursor));
}


// A Coeff. Trans cut short after frames went out says the aid may hold part of the new
// setting and asks for the upload again; one cut before anything went out, or a single
// band's Apply, keeps the plain message.
TEST_F(FittingWindowTest, AnUploadCutShortSaysWhatTheAidMayNowHold) {
  const QString plain = QStringLiteral("The frames could not be sent to the hearing aid.\r\nPlease check the connection.");
  const QString partial = plain + QStringLiteral(
                                      "\r\nThe hearing aid may now hold part of the new setting."
                                      "\r\nPlease send Coeff. Trans again once connected."
                                      "\r\nPlease save the setting with File save before you close this window: it "
                                      "opens again with the default bands.");
  struct Case {
    const char *what;
    int written;       // frames the link carries before it dies; -1: already latched
    bool coeffTrans;   // else Apply of band index 2
    std::vector<uint8_t> reached;
    bool partial;
  } const cases[] = {
      {"killed 270 ms in: begin and bands 0 to 6", 8, true, {0x5A, 0, 1, 2, 3, 4, 5, 6}, true},
      {"only the begin frame", 1, true, {0x5A}, true},
      {"all but the last band", 9, true, {0x5A, 0, 1, 2, 3, 4, 5, 6, 7}, true},
      {"dead before the begin frame", 0, true, {}, false},
      {"already latched", -1, true, {}, false},
      {"Apply: begin out, band lost", 1, false, {0x5A}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_bTxError = 0;
    g_bWriteFailureTold = 0;
    Activate();
    const int before = boxes_.Count();
    if (c.written < 0) g_bTxError = 1;
    CutLink link(std::max(c.written, 0));
    if (c.coeffTrans) {
      Click(W::IDC_COEFF_TRANS);
    } else {
      Apply(2);
    }
    clock_->Advance(3300);
    EXPECT_EQ(Commands(link.frames), c.reached);
    ASSERT_EQ(boxes_.Count(), before + 1);
    EXPECT_EQ(boxes_.Last().text, c.partial ? partial : plain);
    EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
    EXPECT_EQ(g_bWriteFailureTold, 1);  // the watchdog adds no second message for this loss
  }
}

// The lamps show what the aid last reported; when the device is lost they go dark (check
// errors alone leave them: the aid is still there).
TEST_F(FittingWindowTest, BandLampsGoDarkWhenTheDeviceIsLost) {
  Activate();
  const auto lit = [&] {
    std::vector<unsigned> s;
    for (int k = 0; k < kEqBands; ++k) s.push_back(dlg_->Led(k)->GetState());
    return s;
  };
  const auto green = [&](const QImage &shot) {
    int n = 0;
    for (int id : W::kLedIds)
      n += CountPixels(shot, dlg_->ItemRect(id), [](const QColor &c) {
        return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
      });
    return n;
  };
  g_AidValue = 0x01FF;  // all nine applied
  g_bAidValueReady = 1;
  clock_->Advance(1000);
  EXPECT_EQ(lit(), std::vector<unsigned>(kEqBands, 1u));
  EXPECT_GT(green(GrabShot(*dlg_, "fitting_lamps_applied.png")), 9 * 20);

  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_EQ(lit(), std::vector<unsigned>(kEqBands, 1u));
  g_bRxCheckError = 0;

  g_bDeviceSeen = 0;  // the watchdog gave up: "Invalid connection!"
  clock_->Advance(1000);
  EXPECT_EQ(lit(), std::vector<unsigned>(kEqBands, 0u));
  EXPECT_EQ(green(GrabShot(*dlg_, "fitting_lamps_device_lost.png")), 0);
  // A report still waiting changes nothing: the link watch has stopped.
  g_bAidValueReady = 1;
  clock_->Advance(2000);
  EXPECT_EQ(lit(), std::vector<unsigned>(kEqBands, 0u));
}

// The wheel over a list without the focus sends nothing: the Pre Att. box under a resting
// pointer once sent a settings frame per notch. With the focus it sends as a choice does.
TEST_F(FittingWindowTest, TheWheelSendsOnlyThroughTheFocusedList) {
  Activate();
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  struct Case {
    const char *what;
    int over, focus, notches;
    std::vector<uint8_t> preAtt;  // p4 of each settings frame sent
  } const cases[] = {
      {"Pre Att., focus on Coeff. Trans", W::IDC_PRE_ATT, W::IDC_COEFF_TRANS, -3, {}},
      {"Pre Att., focus on a gain edit", W::IDC_PRE_ATT, W::kGainIds[2], -3, {}},
      {"a band's type list", W::kTypeIds[2], W::kFcIds[2], -2, {}},
      {"Pre Att. with the focus", W::IDC_PRE_ATT, W::IDC_PRE_ATT, -3, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dlg_->ComboSetCurSel(W::IDC_PRE_ATT, 0);
    dlg_->SetFocusItem(c.focus);
    ASSERT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
    const QString type = Text(W::kTypeIds[2]);
    recorder_.frames.clear();
    WheelOver(dlg_->GetDlgItem(c.over), c.notches);
    std::vector<uint8_t> sent;
    for (const Frame &f : recorder_.frames) {
      ASSERT_EQ(f[1], kCmdAidSettings);
      sent.push_back(f[5]);
    }
    EXPECT_EQ(sent, c.preAtt);
    EXPECT_EQ(dlg_->ComboGetCurSel(W::IDC_PRE_ATT), c.preAtt.empty() ? 0 : c.preAtt.back());
    EXPECT_EQ(Text(W::kTypeIds[2]), type);
    EXPECT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
  }
  EXPECT_EQ(boxes_.Count(), 0);
}

}  // namespace
