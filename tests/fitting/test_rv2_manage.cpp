// The hearing manager's user-band screen driven as an operator would: the link watch, LOAD
// of an analysis file, the order combos, the volume edits, USER BAND SEND with its pauses and
// status line, and closing. Frames are captured at the frame writer with the virtual time
// they were written at; boxes and file dialogs go through their scripted seams.
#include "fitting/rv2_manage.h"
#include "fitting/user_band_graph.h"
#include "controls/audiogram_chart.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/wheel_events.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using R = RV2_MANAGE;

// Builds the user-band frame a column should produce: octave is item / 12 + 1 and note is item %
// 12 + 1, with the check byte over the first seven bytes using the manager seed. For example, item
// 21 gives octave 2, note 10, and item 71 gives octave 6, note 12. Width codes run 1 Wide, 2
// Normal, 3 Narrow, and p1 is the column's USER B number.
Frame UserBand(uint8_t command, uint8_t p1, int item, uint8_t width, uint8_t volume) {
  Frame f{0xA5, command, p1, static_cast<uint8_t>(item / 12 + 1), static_cast<uint8_t>(item % 12 + 1), width, volume};
  f.push_back(CheckByte(f.data(), f.size(), kSeedManager));
  return f;
}

// The frame closing writes twice. It is a 0x12 command whose check byte is worked out over the
// same seven bytes with the default seed, not the manager one.
const Frame kQueryLeave = {0xA5, 0x12, 0xAA, 0x02, 0x00, 0x00, 0x00,
                           CheckByte(std::vector<uint8_t>{0xA5, 0x12, 0xAA, 0x02, 0, 0, 0}.data(), 7, kSeedDefault)};

// Each test starts from a device already seen and confirmed in manager mode, with the globals set
// before the dialog is built so that Open and the caption read them.
class Rv2ManageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_nDeviceMode = kModeManager;
    g_bModeConfirmed = 1;
    g_nCheckSeedSel = 2;
    g_nRxFrameLen = 6;
    g_bTestDialogOpen = 1;
    g_strDeviceVersion = "RV-22 1. 2. 3";
    // The dialog is built only after the globals are set, because the caption is read from
    // g_strDeviceVersion when it opens.
    dlg_ = std::make_unique<RV2_MANAGE>();
    ASSERT_TRUE(dlg_->Open());
  }
  // The closing test has already destroyed the window, so the window is destroyed only if it is
  // still open. g_bTxError is cleared because a failed write latches it for the whole process.
  void TearDown() override {
    if (dlg_->IsOpen()) dlg_->DestroyWindow();
    dlg_.reset();
    g_bTxError = 0;
  }

  // One virtual second lets the link-watch timer fire once, which wakes LOAD and SEND. Clearing
  // the writer leaves only the frames of the action under test.
  void Activate() {
    clock_->Advance(1000);
    writer_.Clear();
  }
  void Click(int id) { dlg_->Button(id)->click(); }
  QString Text(int id) const { return dlg_->GetDlgItemText(id); }
  // A choice in a combo's list, as the operator makes it.
  void Choose(int id, int index) {
    QComboBox *cb = dlg_->Combo(id);
    cb->setCurrentIndex(index);
    emit cb->activated(index);
  }
  // Reads a combo's current list through the dialog's own accessors, so the order combos'
  // remaining choices can be compared as text.
  QStringList Items(int id) const {
    QStringList items;
    for (int i = 0; i < dlg_->ComboGetCount(id); ++i) items << dlg_->ComboGetText(id, i);
    return items;
  }
  // The status colour is the label's WindowText palette entry: red at opening and green once a
  // file is loaded.
  QColor StatusColour() const { return dlg_->Label(R::IDC_STATIC_STATUS)->palette().color(QPalette::WindowText); }
  // Columns are numbered 1..6 as on screen, 1..3 for the left ear and 4..6 for the right. A column
  // of 0 would index before the table.
  const R::ColumnIds &Col(int column) const { return R::kColumnIds[static_cast<size_t>(column - 1)]; }

  // Members are destroyed in reverse order of declaration, so dlg_, declared last, goes before the
  // clock, boxes, file dialogs and writer it may still use.
  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  TimedFrameRecorder writer_;
  std::unique_ptr<RV2_MANAGE> dlg_;
};

TEST_F(Rv2ManageTest, OpensWithTheStartColumnsAndButtonsAsleep) {
  EXPECT_EQ(dlg_->GetWindowText(), "RV-22 1. 2. 3");
  // Each ear starts at items 24, 36 and 48, every column Normal at volume 30. The order label
  // cycles per ear: column 5 gives (5 - 1) % 3 + 1 = 2, so USER B2.
  const int items[6] = {24, 36, 48, 24, 36, 48};
  for (int column = 1; column <= 6; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(dlg_->ComboGetCurSel(Col(column).freq), items[column - 1]);
    EXPECT_TRUE(dlg_->IsDlgButtonChecked(Col(column).normal));
    EXPECT_FALSE(dlg_->IsDlgButtonChecked(Col(column).wide));
    EXPECT_FALSE(dlg_->IsDlgButtonChecked(Col(column).narrow));
    EXPECT_EQ(Text(Col(column).volume), "30");
    EXPECT_EQ(Text(Col(column).order), QStringLiteral("USER B%1").arg((column - 1) % 3 + 1));
    // Choices only: typed text must never reach a frame.
    EXPECT_FALSE(dlg_->Combo(Col(column).freq)->isEditable());
    EXPECT_FALSE(dlg_->Combo(Col(column).order)->isEditable());
  }
  EXPECT_EQ(Text(Col(1).freq), "1,070Hz (3 OCT)");
  EXPECT_EQ(Text(Col(5).freq), "2,090Hz (4 OCT)");
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(R::IDC_RADIO_HEARING));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(R::IDC_RADIO_TINNITUS));
  EXPECT_TRUE(Text(R::IDC_STATIC_STATUS).isEmpty());
  EXPECT_EQ(StatusColour(), QColor(255, 0, 0));
  EXPECT_FALSE(dlg_->IsItemVisible(R::IDC_STATIC_HIDDEN));
  // Before any load every band of both ears is drawn at level code 5.
  for (LevelCode level : dlg_->Graph()->Left()) EXPECT_EQ(level, 5);
  for (LevelCode level : dlg_->Graph()->Right()) EXPECT_EQ(level, 5);
  // Both buttons stay disabled until the link watch has seen the device on a tick.
  EXPECT_FALSE(dlg_->IsItemEnabled(R::IDC_BTN_LOAD));
  EXPECT_FALSE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));
  EXPECT_TRUE(writer_.Frames().empty());
}

// Each one-second tick copies the device version into the caption and re-enables the buttons. A
// receive check error disables only SEND. Losing the device disables both and stops the timer, so
// SEND stays off even after the device returns three seconds later.
TEST_F(Rv2ManageTest, LinkWatchFollowsTheLinkAndTheCaptionTheVersion) {
  g_strDeviceVersion = "RV-22 2. 0. 1";
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(R::IDC_BTN_LOAD));
  EXPECT_TRUE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));
  EXPECT_EQ(dlg_->GetWindowText(), "RV-22 2. 0. 1");
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(R::IDC_BTN_LOAD));
  EXPECT_FALSE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));
  EXPECT_FALSE(dlg_->IsTimerRunning(R::kTimerLinkWatch));
  g_bDeviceSeen = 1;
  clock_->Advance(3000);
  EXPECT_FALSE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));  // for the rest of this opening
}

// SEND writes columns 1 to 6 in order. The first frame goes at the click, and the rest follow at
// 100 ms steps.
TEST_F(Rv2ManageTest, SendWritesSixFramesHundredMillisecondsApartAndSaysSoOnce) {
  Activate();
  const int64_t start = clock_->NowMs();
  Click(R::IDC_BTN_SEND);
  ASSERT_EQ(writer_.Frames().size(), 6u);
  EXPECT_EQ(writer_.Frames()[0], (Frame{0xA5, 0x52, 0x01, 0x03, 0x01, 0x02, 0x1E, 0xEE}));
  EXPECT_EQ(writer_.Frames()[1], UserBand(0x52, 2, 36, 2, 30));
  EXPECT_EQ(writer_.Frames()[2], UserBand(0x52, 3, 48, 2, 30));
  EXPECT_EQ(writer_.Frames()[3], UserBand(0x53, 1, 24, 2, 30));
  EXPECT_EQ(writer_.Frames()[4], UserBand(0x53, 2, 36, 2, 30));
  EXPECT_EQ(writer_.Frames()[5], UserBand(0x53, 3, 48, 2, 30));
  // Frame k is written at k * 100 ms, so 0 to 500 ms. The clock ends at 600 because a pause also
  // follows the last frame.
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(writer_.Times()[k] - start, 100 * static_cast<int64_t>(k)) << k;
  EXPECT_EQ(clock_->NowMs() - start, 600);
  // The status has no file line yet, so the note follows an empty first line.
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "\nData transferred.");
  EXPECT_TRUE(dlg_->IsItemEnabled(R::IDC_BTN_SEND));
  EXPECT_TRUE(dlg_->IsItemEnabled(R::IDC_BTN_LOAD));

  // Tinnitus sets bit 4 of every user-band number; the note is not appended twice.
  Click(R::IDC_RADIO_TINNITUS);
  writer_.Clear();
  Click(R::IDC_BTN_SEND);
  ASSERT_EQ(writer_.Frames().size(), 6u);
  EXPECT_EQ(writer_.Frames()[5], (Frame{0xA5, 0x53, 0x13, 0x05, 0x01, 0x02, 0x1E, 0x6C}));
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "\nData transferred.");
}

TEST_F(Rv2ManageTest, AFailedSendIsNeverReportedAsTransferred) {
  Activate();
  // The recorder still records the failed attempt, so one frame is seen. The latch then stops the
  // other five writes, and sentNoted stays 0 so no success note is recorded.
  writer_.fail = true;  // the port has gone: the first write fails and latches
  Click(R::IDC_BTN_SEND);
  EXPECT_EQ(writer_.Frames().size(), 1u);
  EXPECT_EQ(g_bTxError, 1);
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "\nData transfer failed.");
  EXPECT_EQ(dlg_->State().sentNoted, 0);
}

// Loading resets the priority to Hearing. It fills the columns from the file's marked bands and
// puts the file name, in green, on the status line.
TEST_F(Rv2ManageTest, LoadTakesTheMarkedBandsAndLevelsAndSendsThem) {
  Activate();
  Click(R::IDC_RADIO_TINNITUS);
  files_.Push(DataPath("user_bands.dgs"));
  Click(R::IDC_BTN_LOAD);
  EXPECT_EQ(files_.Last().title, "Analysis file open");
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs");
  EXPECT_EQ(StatusColour(), QColor(20, 220, 40));
  // The priority is back to Hearing on the screen and in the frames.
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(R::IDC_RADIO_HEARING));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(R::IDC_RADIO_TINNITUS));
  // The left ear's second mark is 2 A, band 21, Narrow. Column 2 takes item 21 with the Narrow
  // radio checked.
  EXPECT_EQ(dlg_->ComboGetCurSel(Col(2).freq), 21);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(Col(2).narrow));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(Col(2).normal));
  EXPECT_EQ(Text(Col(1).volume), "56");
  // Band 53 Narrow takes the highest level in bands 52..54, which is 103, less 4, giving 99. The
  // edit shows it as is.
  EXPECT_EQ(Text(Col(6).volume), "99");  // beyond what the device takes
  EXPECT_EQ(dlg_->Graph()->Left()[5], 90);
  EXPECT_EQ(dlg_->Graph()->Right()[54], 103);

  Click(R::IDC_BTN_SEND);
  ASSERT_EQ(writer_.Frames().size(), 6u);
  // The left ear has only two marks, so column 3 keeps its start values of item 48, Normal, 30. On
  // the right, 53's volume of 99 goes out as 30.
  const std::vector<Frame> expected = {
      UserBand(0x52, 1, 0, 1, 56),  UserBand(0x52, 2, 21, 3, 41), UserBand(0x52, 3, 48, 2, 30),
      UserBand(0x53, 1, 27, 2, 66), UserBand(0x53, 2, 36, 1, 76), UserBand(0x53, 3, 53, 3, 30),
  };
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(writer_.Frames()[k], expected[k]) << "column " << k + 1;
  // The deep loss went out as 30, not held to 97, and the edit shows what went out.
  EXPECT_EQ(Text(Col(6).volume), "30");
  EXPECT_EQ(Text(Col(1).volume), "56");
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs\nData transferred.");

  // A new load and a send say it once more.
  files_.Push(DataPath("user_bands.dgs"));
  Click(R::IDC_BTN_LOAD);
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs");
  Click(R::IDC_BTN_SEND);
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs\nData transferred.");
}

// Each refused or declined load must leave the status, the combos and the graph as the first load
// set them.
TEST_F(Rv2ManageTest, AFileWithoutTheTagOrDeclinedChangesNothing) {
  Activate();
  files_.Push(DataPath("user_bands.dgs"));
  Click(R::IDC_BTN_LOAD);
  boxes_.Clear();  // the question about the sparse file's missing values, answered Yes
  QTemporaryDir dir;
  const QString path = dir.filePath("plain.dgs");
  // ZOLK=FITTING is not the ANALYSIS kind the later files carry, so the file is refused with a
  // single box.
  WriteRaw(path, "[Roduziza]\r\nZOLK=FITTING\r\n[LEFT]\r\n1 C  RV FREQ_OPT=2\r\n");
  files_.Push(path);
  Click(R::IDC_BTN_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text, "plain.dgs The file is not an environment file.");
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs");
  // Column 1 still shows item 0 from the first load's Wide mark.
  EXPECT_EQ(dlg_->ComboGetCurSel(Col(1).freq), 0);
  EXPECT_EQ(dlg_->Graph()->Left()[5], 90);
  // A file whose lines end in CR alone is refused as such, under the same caption.
  const QString cr = dir.filePath("cr.dgs");
  // Replacing each LF with CR turns every CR LF into CR CR, so no line end remains that the reader
  // accepts.
  WriteRaw(cr, ReadAll(DataPath("user_bands.dgs")).replace("\n", "\r"));
  boxes_.Clear();
  files_.Push(cr);
  Click(R::IDC_BTN_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text, QStringLiteral("cr.dgs The file is not an environment file.\r\nCannot read \"%1\": its "
                                               "lines end in CR alone (or in CR CR LF), not in CR LF as every line of "
                                               "the program's files does")
                                    .arg(cr));
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs");
  EXPECT_EQ(dlg_->Graph()->Left()[5], 90);
  // Cancelling the file dialog changes nothing either.
  Click(R::IDC_BTN_LOAD);
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs");
  // Nor does a file with missing values that the operator declines.
  const QString sparse = dir.filePath("sparse.dgs");
  // The file gives one value, 2 A's FREQ_OPT, and the answer No drops the whole load.
  WriteRaw(sparse, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n2 A  RV FREQ_OPT=3\r\n");
  const int rightFirst = dlg_->ComboGetCurSel(Col(4).freq);
  boxes_.Clear();
  boxes_.Push(IDNO);
  files_.Push(sparse);
  Click(R::IDC_BTN_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, kMissingValuesCaption);
  // The count names the file and reports 511 missing values out of 512.
  EXPECT_TRUE(boxes_.Last().text.contains("sparse.dgs: 511 of the 512 values")) << boxes_.Last().text.toStdString();
  EXPECT_EQ(Text(R::IDC_STATIC_STATUS), "user_bands.dgs");
  EXPECT_EQ(dlg_->ComboGetCurSel(Col(4).freq), rightFirst);
  EXPECT_EQ(dlg_->Graph()->Left()[5], 90);
}

// The window is bands 20..22 at levels 0, 3 and 1. The highest is 3, and 3 - 4 = -1 is stored as
// the byte 255, which the edit shows.
TEST_F(Rv2ManageTest, AVolumeBelowZeroShowsItsByteAndGoesOutAs30) {
  Activate();
  QTemporaryDir dir;
  const QString path = dir.filePath("quiet.dgs");
  // Right ear: 2 A Narrow, its window (bands 20..22) at level codes 0..3, so volume 3 - 4.
  WriteRaw(path, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n2 A  RV FREQ_OPT=3\r\n"
                 "2 G# OCTAVE=0\r\n2 A  OCTAVE=3\r\n2 A# OCTAVE=1\r\n");
  files_.Push(path);
  Click(R::IDC_BTN_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);  // only the question about the missing values, answered Yes
  EXPECT_EQ(boxes_.Last().caption, kMissingValuesCaption);
  // 2 A is item 21, and it is the right ear's first mark, so it lands in column 4.
  EXPECT_EQ(dlg_->ComboGetCurSel(Col(4).freq), 21);
  EXPECT_EQ(Text(Col(4).volume), "255");
  Click(R::IDC_BTN_SEND);
  ASSERT_EQ(writer_.Frames().size(), 6u);
  EXPECT_EQ(writer_.Frames()[3], UserBand(0x53, 1, 21, 3, 30));
  // After sending, the edit shows 30, matching what went out.
  EXPECT_EQ(Text(Col(4).volume), "30");
}

// Byte 6 of a frame is the volume. A value the device cannot take goes out as 30, an empty edit
// goes out as 0, and each rewritten edit shows the sent value.
TEST_F(Rv2ManageTest, VolumeEditsSendWhatTheyShow) {
  Activate();
  dlg_->SetDlgItemText(Col(1).volume, "98");
  dlg_->SetDlgItemText(Col(2).volume, "97");
  dlg_->SetDlgItemText(Col(3).volume, "");
  dlg_->SetDlgItemText(Col(4).volume, "0");
  Click(R::IDC_BTN_SEND);
  ASSERT_EQ(writer_.Frames().size(), 6u);
  EXPECT_EQ(writer_.Frames()[0][6], 30);
  EXPECT_EQ(Text(Col(1).volume), "30");
  EXPECT_EQ(writer_.Frames()[1][6], 97);
  EXPECT_EQ(writer_.Frames()[2][6], 0);
  EXPECT_EQ(Text(Col(3).volume), "0");
  EXPECT_EQ(writer_.Frames()[3][6], 0);
}

// Each ear's order combos always hold a permutation. Choosing B3 in column 1 leaves B1 and B2 for
// column 2, and choosing B2 there leaves only B1 for column 3.
TEST_F(Rv2ManageTest, OrderCombosAndColumnChoicesReachTheFrames) {
  Activate();
  Choose(Col(1).order, 2);  // USER B3
  EXPECT_EQ(Items(Col(2).order), (QStringList{"USER B1", "USER B2"}));
  EXPECT_EQ(Items(Col(3).order), (QStringList{"USER B2"}));
  Choose(Col(2).order, 1);  // USER B2
  EXPECT_EQ(Items(Col(3).order), (QStringList{"USER B1"}));
  // The right ear's combos are its own.
  EXPECT_EQ(Items(Col(5).order), (QStringList{"USER B2", "USER B3"}));
  // Item 71 with Wide must reach column 4's frame as octave 6, note 12, width 1.
  Choose(Col(4).freq, 71);
  dlg_->Button(Col(4).wide)->click();
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(Col(4).normal));
  Click(R::IDC_BTN_SEND);
  ASSERT_EQ(writer_.Frames().size(), 6u);
  // Byte 2 carries each left column's USER B number in the order chosen: 3, 2, 1.
  EXPECT_EQ(writer_.Frames()[0][2], 3);
  EXPECT_EQ(writer_.Frames()[1][2], 2);
  EXPECT_EQ(writer_.Frames()[2][2], 1);
  EXPECT_EQ(writer_.Frames()[3], UserBand(0x53, 1, 71, 1, 30));
  EXPECT_EQ(writer_.Frames()[4], UserBand(0x53, 2, 36, 2, 30));
}

// Answering No keeps the dialog open and writes nothing.
TEST_F(Rv2ManageTest, ClosingAsksAndReturnsTheDeviceToTheAudiometerMode) {
  Activate();
  boxes_.Push(IDNO);
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->IsOpen());
  EXPECT_EQ(boxes_.Last().text, QStringLiteral("종료 하시겠습니까?\r\nAre you sure you want to quit?"));
  EXPECT_EQ(boxes_.Last().caption, "EXIT");
  EXPECT_TRUE(writer_.Frames().empty());

  // Enter and Escape do not close it.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dlg_.get(), &e);
  }
  ASSERT_TRUE(dlg_->IsOpen());

  // After Yes, the leave frame goes out at once and again 20 ms later. The globals are then
  // returned to the six-band audiometer state, with the buttons marked for a redraw.
  const int64_t start = clock_->NowMs();
  boxes_.Push(IDYES);
  dlg_->SendClose();
  EXPECT_FALSE(dlg_->IsOpen());
  ASSERT_EQ(writer_.Frames().size(), 2u);
  EXPECT_EQ(writer_.Frames()[0], kQueryLeave);
  EXPECT_EQ(writer_.Frames()[1], kQueryLeave);
  EXPECT_EQ(writer_.Times()[1] - writer_.Times()[0], 20);
  EXPECT_EQ(writer_.Times()[0], start);
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  EXPECT_EQ(g_nRxFrameLen, 6);
  EXPECT_EQ(g_bModeConfirmed, 0);
  EXPECT_EQ(g_nCheckSeedSel, 0);
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
}

// The loaded levels are drawn as the left ear's blue curve and the right ear's red one, each
// through its own ear's points; the status shows the file's name in green on blue.
TEST_F(Rv2ManageTest, GrabDrawsEachEarsCurveInItsColourThroughItsOwnLevels) {
  // The window shot is taken before the load so the opening screen is kept as well.
  SaveWindowShot(*dlg_, "rv2_manage_open.png");
  Activate();
  files_.Push(DataPath("band72_hong.dgs"));
  Click(R::IDC_BTN_LOAD);
  Click(R::IDC_BTN_SEND);
  SaveWindowShot(*dlg_, "rv2_manage.png");
  // An empty join means no caption on the window is clipped.
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");
  const QImage graph = GrabShot(*dlg_->Graph(), "rv2_graph.png");
  const QColor blue(0, 0, 255), red(255, 0, 0);
  // A 5 by 5 square centred on the pixel where a band's level is plotted, using the graph's own
  // mapping from frequency and level code.
  const auto around = [](int band, LevelCode level) {
    const int x = userband_graph::ClientX(LogFreqPos(kBandFreqHz[static_cast<size_t>(band)]) - 8000);
    const int y = userband_graph::ClientY(LogicalY(level));
    return QRect(x - 2, y - 2, 5, 5);
  };
  const UserBandLevels &left = dlg_->Graph()->Left();
  const UserBandLevels &right = dlg_->Graph()->Right();
  int apart = 0;
  for (int band = 0; band < 72; ++band) {
    const LevelCode l = left[static_cast<size_t>(band)], r = right[static_cast<size_t>(band)];
    // Where the two ears lie within 10 codes of each other, one curve may cover the other, so
    // those bands prove nothing.
    if (std::abs(int(l) - int(r)) < 10) continue;  // the curves may touch here
    ++apart;
    EXPECT_GT(CountColour(graph, around(band, l), blue), 0) << "left ear, band " << band;
    EXPECT_GT(CountColour(graph, around(band, r), red), 0) << "right ear, band " << band;
  }
  // Requiring more than ten separated bands keeps the per-band checks from passing with nothing
  // checked.
  EXPECT_GT(apart, 10) << "the file's ears differ enough to tell the curves apart";
  // The plot frame must hold more than 150 pixels of each curve's colour.
  const QRect frame(userband_graph::kLeft, userband_graph::kTop, userband_graph::kRight - userband_graph::kLeft,
                    userband_graph::kBottom - userband_graph::kTop);
  EXPECT_GT(CountColour(graph, frame, blue), 150);
  EXPECT_GT(CountColour(graph, frame, red), 150);

  const QImage window = GrabShot(*dlg_, "rv2_manage_status.png");
  const QRect status = dlg_->ItemRect(R::IDC_STATIC_STATUS);
  // More than half of the status area is dark blue, and over 20 bright green pixels show that the
  // file name is drawn on it.
  EXPECT_GT(CountColour(window, status, QColor(0, 0, 180)), status.width() * status.height() / 2);
  EXPECT_GT(CountPixels(window, status, [](const QColor &c) { return c.green() > 150 && c.red() < 120 && c.blue() < 120; }), 20);
}

// The wheel changes a frequency or order list only while that list has the keyboard focus;
// over any other it changes no list and sends nothing.
TEST_F(Rv2ManageTest, TheWheelChangesOnlyTheFocusedList) {
  Activate();
  // The window must be active, or SetFocusItem cannot give a control the keyboard focus.
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  const R::ColumnIds &first = R::kColumnIds[0], &second = R::kColumnIds[1];
  struct Case {
    const char *what;
    int over, focus, notches;
    bool takes;
  } const cases[] = {
      {"frequency list, focus on USER BAND SEND", first.freq, R::IDC_BTN_SEND, -3, false},
      {"order list, focus on a frequency list", second.order, first.freq, -1, false},
      {"frequency list, focus on a volume edit", second.freq, first.volume, -2, false},
      {"focused frequency list", first.freq, first.freq, -3, true},
  };
  // Each case snapshots every list and the status, wheels over one control, then checks that no
  // frame was written. The lists change only in the focused-list case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dlg_->SetFocusItem(c.focus);
    ASSERT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
    const QStringList lists = ListStates(dlg_.get());
    const QString status = Text(R::IDC_STATIC_STATUS);
    writer_.Clear();
    WheelOver(dlg_->GetDlgItem(c.over), c.notches);
    EXPECT_TRUE(writer_.Frames().empty());
    EXPECT_EQ(ListStates(dlg_.get()) != lists, c.takes);
    EXPECT_EQ(Text(R::IDC_STATIC_STATUS), status);
  }
}

}  // namespace
