/*
 * Defines the shared globals declared in globals.h and the small helpers that work on them. A
 * helper object fills the band label table from kBandFreqHz during static initialisation, and
 * ResetSharedState fills it again. Device silencers are kept as (id, callback) pairs. Each
 * DeviceSilencer owns one id: it adds its entry when constructed and removes it on Reset, on
 * destruction or when move-assigned over. SilenceDevice walks a copy of the list, newest entry
 * first, and skips any entry that was taken off the live list while it runs.
 */
#include "shared/globals.h"

#include <algorithm>
#include <utility>
#include <vector>

// Construction order matters to nobody here, but it is kept as the program always had it:
// grid pen, labels, then the strings.
const QPen g_penGrid(QBrush(QColor(50, 50, 50)), 2, Qt::SolidLine);

const std::array<int32_t, kBandCount> kBandFreqHz = {
    260,   280,   290,   310,   330,   350,   370,   390,   420,   440,   470,   490,
    520,   550,   590,   620,   660,   700,   740,   780,   830,   880,   930,   990,
    1050,  1110,  1180,  1250,  1320,  1400,  1480,  1570,  1660,  1760,  1870,  1980,
    2090,  2220,  2350,  2500,  2640,  2790,  2960,  3140,  3320,  3520,  3730,  3950,
    4190,  4440,  4700,  4980,  5280,  5590,  5920,  6270,  6650,  7040,  7460,  7900,
    8370,  8870,  9400,  9960,  10550, 11180, 11840, 12540, 13290, 14080, 14920, 15800,
    16740, 17740, 18800, 19910, 21100, 22350, 23680, 25090, 26580, 28160, 29840, 31610,
};

// Inserts a comma before each group of three digits counted from the right. For example 31610 has
// n = 5, so a comma goes before i = 2, giving " 31,610Hz". 260 gets no comma and gives " 260Hz".
QString FormatFreqLabel(int32_t hz) {
  QString digits = QString::number(hz);
  QString grouped;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) grouped += QLatin1Char(',');
    grouped += digits[i];
  }
  return QLatin1Char(' ') + grouped + QStringLiteral("Hz");
}

namespace {
struct FreqLabels {
  FreqLabels(QString (&labels)[kBandTableSize]) {
    // i % kBandCount maps the 168 slots onto the 84 frequencies twice, so slot 84 has the same
    // label as slot 0.
    for (int i = 0; i < kBandTableSize; ++i) labels[i] = FormatFreqLabel(kBandFreqHz[i % kBandCount]);
  }
};
}  // namespace

QString g_strFreqLabels[kBandTableSize];
// Defined after g_strFreqLabels in this file, so the array is already constructed when this object
// fills it.
static FreqLabels s_fillLabels(g_strFreqLabels);

QString g_strDeviceVersion;
QString g_strPrintSex;
QString g_strPrintName;
QString g_strPrintContact;
QString g_strPrintBirth;
QString g_strPrintTransducer;
QString g_strPrintDate;
QString g_strClientId;
QString g_strClientName;
QString g_strClientAge;
QString g_strClientSex;
QString g_strTestDateTime;
QString g_strDateSuffix;
QString g_strFileBase;
QString g_strTransducerTag;
QString g_strContact;
QString g_strTransducer;
QString g_strTestDate;
QString g_strBirthDate;
QString g_strTitlePrefix;
QString g_strTitleSuffix;

uint8_t g_bPrint72Band = 0;

uint8_t g_nDeviceMode = 0;
uint8_t g_nDeviceEdition = 0;
uint8_t g_nCheckSeedSel = 0;
uint32_t g_nTransducer = 0;
int32_t g_bModeConfirmed = 0;
int32_t g_bTxError = 0;
int32_t g_bWriteFailureTold = 0;
int32_t g_bDeviceSeen = 0;
int32_t g_bRxCheckError = 0;
std::atomic<uint8_t> g_nRxFrameLen{0};
uint32_t g_AidValue = 0;
uint8_t g_bAidValueReady = 0;
uint8_t g_bButtonsDirty = 0;
uint8_t g_bTestDialogOpen = 0;
int32_t g_bMainDialogClosed = 0;
int32_t g_bGraphViewCreated = 0;
int32_t g_bGraphViewOpen = 0;

void RebuildFileBase() {
  // Only the "_" before the tag is added as a separator, so an empty name gives a base that starts
  // with the date suffix.
  g_strFileBase = g_strClientName + g_strDateSuffix + QLatin1Char('_') + g_strTransducerTag;
}

// The comparison is exact and case-sensitive, so "e" is returned unchanged.
QString TransducerNameOfTag(const QString &tag) {
  if (tag == QLatin1String("E")) return QStringLiteral("EAR PHONES");
  if (tag == QLatin1String("H")) return QStringLiteral("HEAD PHONES");
  return tag;
}

namespace {
// In listing order: the innermost open window last. Ids are never reused, so a registration
// that outlived a reset of the list cannot take another's entry off.
std::vector<std::pair<uint64_t, std::function<void()>>> s_silencers;
// Incremented before use, so the first id is 1 and an id of 0 can mean "not listed".
uint64_t s_nLastSilencerId = 0;

bool SilencerListed(uint64_t id) {
  return std::any_of(s_silencers.begin(), s_silencers.end(), [id](const auto &entry) { return entry.first == id; });
}
}  // namespace

DeviceSilencer::DeviceSilencer(std::function<void()> silence) : m_nId(++s_nLastSilencerId) {
  s_silencers.emplace_back(m_nId, std::move(silence));
}

DeviceSilencer &DeviceSilencer::operator=(DeviceSilencer &&other) noexcept {
  if (this != &other) {
    // Removes this object's own entry before taking the other's id, so the other object is left
    // unlisted and its destructor removes nothing. The entry keeps the list position it had when
    // the other object registered it.
    Reset();
    m_nId = std::exchange(other.m_nId, 0);
  }
  return *this;
}

void DeviceSilencer::Reset() {
  if (m_nId == 0) return;
  // Zeroing the id first leaves the object unlisted, so a later Reset or the destructor erases
  // nothing.
  const uint64_t id = std::exchange(m_nId, 0);
  std::erase_if(s_silencers, [id](const auto &entry) { return entry.first == id; });
}

void SilenceDevice() {
  // A copy: a silencer may close its window, and the window then takes its entry off.
  const auto silencers = s_silencers;
  // Walking in reverse runs the entry listed last first. SilencerListed checks the live list at
  // each step, so an entry that an earlier callback removed is skipped.
  for (auto it = silencers.rbegin(); it != silencers.rend(); ++it)
    if (SilencerListed(it->first)) it->second();
}

void ResetSharedState() {
  for (QString *s : {&g_strClientId, &g_strClientName, &g_strClientAge, &g_strClientSex, &g_strBirthDate,
                     &g_strTestDateTime, &g_strTransducer, &g_strContact, &g_strTestDate, &g_strDateSuffix,
                     &g_strTransducerTag, &g_strFileBase, &g_strTitlePrefix, &g_strTitleSuffix,
                     &g_strDeviceVersion, &g_strPrintSex, &g_strPrintName, &g_strPrintContact,
                     &g_strPrintBirth, &g_strPrintTransducer, &g_strPrintDate})
    s->clear();
  g_bPrint72Band = 0;
  g_nDeviceMode = 0;
  g_nDeviceEdition = 0;
  g_nCheckSeedSel = 0;
  g_nTransducer = 0;
  g_bModeConfirmed = 0;
  g_bTxError = 0;
  g_bWriteFailureTold = 0;
  g_bDeviceSeen = 0;
  g_bRxCheckError = 0;
  g_nRxFrameLen = 0;
  g_AidValue = 0;
  g_bAidValueReady = 0;
  g_bButtonsDirty = 0;
  g_bTestDialogOpen = 0;
  g_bMainDialogClosed = 0;
  g_bGraphViewCreated = 0;
  g_bGraphViewOpen = 0;
  // s_nLastSilencerId is not reset, so ids keep growing across resets.
  s_silencers.clear();
  // A temporary FreqLabels rebuilds every label in place.
  FreqLabels{g_strFreqLabels};
}

bool ClientSexFromText(const QString &text, QString *sex) {
  const QString t = text.trimmed();
  // The text is trimmed and compared without case, so " female " matches and stores "FEMALE". On
  // no match *sex is left unchanged.
  for (const QString &value : {kSexMale, kSexFemale}) {
    if (t.compare(value, Qt::CaseInsensitive) == 0) {
      *sex = value;
      return true;
    }
  }
  return false;
}

QString StoredClientSex(const QString &text) {
  QString sex;
  // A text that matches neither value is returned untrimmed, so " X " stays " X ".
  return ClientSexFromText(text, &sex) ? sex : text;
}
