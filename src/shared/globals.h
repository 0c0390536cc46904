// Process-wide state shared by the windows: client identity, date and file-name strings,
// device and link state, the band frequency and label tables and the grid pen.
// This folder depends on Qt Core and Gui only. Everything here is touched by the UI
// thread only, except g_nRxFrameLen, which the serial watch thread reads.
#pragma once

#include <QPen>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

// Client identity, written to result files in this order under "USER INFO".
extern QString g_strClientId;       // ID
extern QString g_strClientName;     // NAME
extern QString g_strClientAge;      // AGE
extern QString g_strClientSex;      // GENDER: "MALE" or "FEMALE"
extern QString g_strBirthDate;      // BIRTH
extern QString g_strTestDateTime;   // DATE: "%02d:%02d %02d/%02d/%4d"
extern QString g_strTransducer;     // TRANSDUCER: "E" or "H"
extern QString g_strContact;        // CONTACT: "AIR" or "BONE"

// Shared strings.
extern QString g_strTestDate;        // "%02d/%02d/%4d" day, month, year
extern QString g_strDateSuffix;      // "_%4d-%02d-%02d" year, month, day
extern QString g_strTransducerTag;   // letter of the last transducer button; file loads keep it
extern QString g_strFileBase;        // name + date suffix + "_" + transducer tag
extern QString g_strTitlePrefix;     // "RIDIRI I "
extern QString g_strTitleSuffix;     // empty
extern QString g_strDeviceVersion;   // "Ver %d.%d", "WV-20 %d. %d. %d" or "RV-22 %d. %d. %d"

// Report hand-over header strings (filled by the test windows before a report opens).
extern uint8_t g_bPrint72Band;
extern QString g_strPrintSex;
extern QString g_strPrintName;
extern QString g_strPrintContact;
extern QString g_strPrintBirth;
extern QString g_strPrintTransducer;
extern QString g_strPrintDate;

// Device modes held in g_nDeviceMode.
enum DeviceMode : uint8_t {
  kModeIdle = 0,
  kModeGraphView = 1,
  kModeSixBand = 2,
  kModeAidFitting = 3,
  kModeBand72 = 4,
  kModeManager = 5,
  kModeAutoTest = 6,
  kModeCheckTone = 7,
};

constexpr uint8_t kEditionVador = 0xA2;
constexpr uint8_t kEditionRudovu = 0xA3;

// Device and link state.
extern uint8_t g_nDeviceMode;
extern uint8_t g_nDeviceEdition;
extern uint8_t g_nCheckSeedSel;       // 2 selects the receive seed 0x38
extern uint32_t g_nTransducer;        // 0 none, 1 HEAD PHONE, 2 EAR PHONE
extern int32_t g_bModeConfirmed;
extern int32_t g_bTxError;            // write-failure latch
// A window has told the operator that its write failed (the run it ended, and that the level
// being measured was not recorded): the watchdog that then gives the device up adds no
// message of its own for the same loss.
extern int32_t g_bWriteFailureTold;
extern int32_t g_bDeviceSeen;
extern int32_t g_bRxCheckError;
extern std::atomic<uint8_t> g_nRxFrameLen;  // read by the watch thread for every byte
extern uint32_t g_AidValue;
extern uint8_t g_bAidValueReady;
extern uint8_t g_bButtonsDirty;
extern uint8_t g_bTestDialogOpen;
extern int32_t g_bMainDialogClosed;
extern int32_t g_bGraphViewCreated;
extern int32_t g_bGraphViewOpen;

// Band frequencies in Hz by octave index * 12 + semitone: a fixed list, not computed,
// because several entries lie 10 Hz above the rounded equal-tempered value.
constexpr int kBandOctaves = 7;
constexpr int kBandCount = 84;
extern const std::array<int32_t, kBandCount> kBandFreqHz;

// " 260Hz" .. " 31,610Hz", twice (left rows, then right rows), indexed by BandIndex.
constexpr int kBandTableSize = 168;
extern QString g_strFreqLabels[kBandTableSize];

// Formats a frequency as a band label: leading blank, comma thousands separator, "Hz".
// The comma is fixed and does not follow the locale.
QString FormatFreqLabel(int32_t hz);

// Solid, width 2, RGB(50, 50, 50).
extern const QPen g_penGrid;

// Rebuilds g_strFileBase from the client's name, the date suffix and the transducer tag.
void RebuildFileBase();

// The transducer as a loaded result file's tag names it: "EAR PHONES" for "E", "HEAD PHONES"
// for "H", any other value as it stands.
QString TransducerNameOfTag(const QString &tag);

// Silencers of the open device windows. When the connection gives a lost device up it runs
// them, the innermost window first, while the port is still open: a device whose replies
// stopped may still hear, and must not go on playing into the client's ear. Each sends what
// its window's close sends to switch the tone off and end a run (a set write latch still
// stops every frame).
//
// A registration is an object: the silencer is listed from its construction to its end (or
// to being reset), so a window that holds one as a member cannot leave a silencer behind
// that names it. A window sets it when it opens, which lists it after every window open
// under it, and resets it when it closes:
//   m_silencer = DeviceSilencer([this] { OnDeviceLost(); });   // OnInitDialog
//   m_silencer.Reset();                                         // OnDestroy
// Moving keeps the place in the list; a copy would be a second entry for one window, so
// there is none.
class DeviceSilencer {
 public:
  DeviceSilencer() = default;
  explicit DeviceSilencer(std::function<void()> silence);
  ~DeviceSilencer() { Reset(); }
  DeviceSilencer(DeviceSilencer &&other) noexcept : m_nId(std::exchange(other.m_nId, 0)) {}
  DeviceSilencer &operator=(DeviceSilencer &&other) noexcept;
  DeviceSilencer(const DeviceSilencer &) = delete;
  DeviceSilencer &operator=(const DeviceSilencer &) = delete;

  // Takes the silencer off the list; nothing when it is not listed.
  void Reset();
  bool Listed() const { return m_nId != 0; }

 private:
  uint64_t m_nId = 0;
};

// Runs the listed silencers, the last listed first. One that a silencer before it took off
// the list (its window closed with an outer one) is not run.
void SilenceDevice();

// Puts every variable of this header back to its value at program start (the band labels
// rebuilt), so that no test case sees what an earlier one left behind. The folders above
// reset their own state; tests call all that they can see through ResetProcessState
// (tests/support/process_state.h).
void ResetSharedState();

// The two values of the client's sex, the entries 0 and 1 of the main window's SEX box.
inline const QString kSexMale = QStringLiteral("MALE");
inline const QString kSexFemale = QStringLiteral("FEMALE");

// MALE or FEMALE for a text that names one of them whatever its case and surrounding blanks
// (typed into the SEX box, or read from a result file); false for any other text.
bool ClientSexFromText(const QString &text, QString *sex);

// The client's sex as it is stored from a typed or loaded text: one of the two values where
// the text names one, so that the screen and the next save agree; any other text as it stands.
QString StoredClientSex(const QString &text);
