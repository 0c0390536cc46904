/*
 * Keeps the hearing manager's user-band state and builds the five parameter bytes of its short
 * frames. ApplyAnalysisToUserBands resets an ear pair, copies each band's level and option from
 * the analysis tables, turns the first three marked bands into columns and then computes their
 * volumes. The send functions only pack bytes from values the screen reads off its controls,
 * clamping indices so that each byte stays in its field. The combo item lists and order choices
 * are pure functions of their arguments.
 */
#include "fitting/manager_bands.h"

#include "link/frame.h"
#include "shared/globals.h"

#include <algorithm>

namespace {

UserBandEar &Ear(UserBandState &state, int ear) { return state.ears[static_cast<size_t>(ear)]; }

bool IsUserBandOption(int option) { return option >= kFreqOptWide && option <= kFreqOptNarrow; }

}  // namespace

// Levels are left alone here, so a caller that needs flat curves also calls ResetUserBandLevels.
void ResetUserBands(UserBandState &state) {
  for (UserBandEar &ear : state.ears) {
    ear.band = {24, 36, 48};
    ear.width = {kFreqOptNormal, kFreqOptNormal, kFreqOptNormal};
    ear.volume = {kUserBandVolumeDefault, kUserBandVolumeDefault, kUserBandVolumeDefault};
    ear.option.fill(kFreqOptDisable);
  }
  state.loaded = 0;
  state.sentNoted = 0;
  state.tinnitus = 0;
}

void ResetUserBandLevels(UserBandState &state) {
  for (UserBandEar &ear : state.ears) {
    ear.level.fill(kLevelCodeUntested);
    ear.option.fill(kFreqOptDisable);
  }
}

// The loop stops once three bands are found. For example, marks at bands 5, 10, 20 and 30 give {5,
// 10, 20}, and band 30 gets no column and no volume.
std::vector<int> MarkedUserBands(const UserBandEar &ear) {
  std::vector<int> marked;
  for (int band = 0; band < kUserBandGrid && static_cast<int>(marked.size()) < kUserBandsPerEar; ++band)
    if (IsUserBandOption(ear.option[static_cast<size_t>(band)])) marked.push_back(band);
  return marked;
}

int UserBandHalfWidth(int width) {
  switch (width) {
    case kFreqOptWide: return 4;
    case kFreqOptNormal: return 2;
    default: return 1;
  }
}

// The window is clipped at both grid ends. For example, band 1 with Wide (half 4) scans bands
// 0..5, and a highest level of 40 there gives a volume of 36.
uint8_t UserBandVolume(const UserBandEar &ear, int band, int width) {
  const int half = UserBandHalfWidth(width);
  const int from = std::max(0, band - half);
  const int to = std::min(kUserBandGrid - 1, band + half);
  LevelCode highest = ear.level[static_cast<size_t>(from)];
  for (int b = from; b <= to; ++b) highest = std::max(highest, ear.level[static_cast<size_t>(b)]);
  return static_cast<uint8_t>(highest - 4);  // -4..-1 wrap to 252..255
}

void CalcUserBandVolumes(UserBandState &state) {
  for (UserBandEar &ear : state.ears) {
    const std::vector<int> marked = MarkedUserBands(ear);
    // Volume k belongs to the k-th marked band, and its width is that band's own option. Columns
    // past the marked count keep their earlier volume.
    for (size_t k = 0; k < marked.size(); ++k) {
      const int band = marked[k];
      ear.volume[k] = UserBandVolume(ear, band, ear.option[static_cast<size_t>(band)]);
    }
  }
}

void ApplyAnalysisToUserBands(UserBandState &state, const AnalysisTables &tables) {
  // Resetting first returns columns that this file does not mark to bands 24, 36 and 48 at Normal
  // width.
  ResetUserBands(state);
  state.loaded = 1;
  for (int e = kEarLeft; e <= kEarRight; ++e) {
    UserBandEar &ear = Ear(state, e);
    for (int band = 0; band < kUserBandGrid; ++band) {
      // Grid band n maps to octave n / kBandSemitones and semitone n % kBandSemitones of the ear's
      // table.
      const size_t index = static_cast<size_t>(MakeBandIndex(e, band / kBandSemitones, band % kBandSemitones));
      ear.level[static_cast<size_t>(band)] = std::clamp(tables.level[index], kLevelCodeMin, kLevelCodeMax);
      ear.option[static_cast<size_t>(band)] = tables.freqOpt[index];
    }
    const std::vector<int> marked = MarkedUserBands(ear);
    for (size_t k = 0; k < marked.size(); ++k) {
      ear.band[k] = static_cast<uint8_t>(marked[k]);
      ear.width[k] = ear.option[static_cast<size_t>(marked[k])];
    }
  }
  // Runs last because the volumes read the levels and options copied above.
  CalcUserBandVolumes(state);
}

uint8_t UserBandVolumeToSend(int volume) {
  return volume >= 0 && volume <= kUserBandVolumeMax ? static_cast<uint8_t>(volume)
                                                     : static_cast<uint8_t>(kUserBandVolumeDefault);
}

uint8_t CheckedUserBandVolume(const QString &text) {
  const QString trimmed = text.trimmed();
  // The edit takes digits only; an empty one reads as 0, as a number edit does.
  if (trimmed.isEmpty()) return 0;
  bool ok = false;
  const int value = trimmed.toInt(&ok);
  // Text that is not a valid int, such as one that overflows, goes out as the default 30 rather
  // than at a limit.
  return ok ? UserBandVolumeToSend(value) : static_cast<uint8_t>(kUserBandVolumeDefault);
}

QStringList UserBandFreqItems() {
  QStringList items;
  for (int i = 0; i < kUserBandGrid; ++i) {
    int hz = kBandFreqHz[static_cast<size_t>(i)];
    // The device's own list names these three bands by other numbers than the grid.
    if (i == 24) hz = 1070;
    if (i == 39) hz = 2490;
    if (i == 52) hz = 5250;
    QString text = FormatFreqLabel(hz).trimmed();
    // The first item of each octave carries its 1-based octave number, so item 0 ends in " (1
    // OCT)".
    if (i % kBandSemitones == 0) text += QStringLiteral(" (%1 OCT)").arg(i / kBandSemitones + 1);
    items << text;
  }
  return items;
}

QString UserBandOrderName(int number) { return QStringLiteral("USER B%1").arg(number); }

// Each number 1..3 other than `first` is kept in rising order, so first 2 gives {1, 3}. A `first`
// outside 1..3 gives {1, 2}.
std::array<int, 2> UserBandSecondChoices(int first) {
  std::array<int, 2> out{};
  size_t k = 0;
  for (int n = 1; n <= kUserBandsPerEar; ++n)
    if (n != first && k < out.size()) out[k++] = n;
  return out;
}

// Counts down, so first 1 with second 0 offers 3, and first 1 with second 3 offers 2.
int UserBandThirdChoice(int first, int second) {
  for (int n = kUserBandsPerEar; n >= 1; --n)
    if (n != first && n != second) return n;
  return kUserBandsPerEar;
}

std::array<uint8_t, 5> UserBandParams(const UserBandColumn &c, bool tinnitus) {
  const int item = std::clamp(c.item, 0, kUserBandGrid - 1);
  // p1 holds the user-band number in its low nibble and the priority in bit 4, so band 2 with
  // Tinnitus gives 0x12. p2 and p3 are the item's 1-based octave and semitone. The width is sent
  // unclamped.
  return {static_cast<uint8_t>((c.userBand & 0x0F) | (tinnitus ? 0x10 : 0)),
          static_cast<uint8_t>(item / kBandSemitones + 1), static_cast<uint8_t>(item % kBandSemitones + 1),
          static_cast<uint8_t>(c.width), UserBandVolumeToSend(c.volume)};
}

bool SendUserBand(int column, const UserBandColumn &c, bool tinnitus) {
  // Columns 1..3 go out as the left-ear command. Every other column number, including 0 or a
  // negative one, goes out as the right-ear command.
  const uint8_t command = column <= kUserBandsPerEar ? kCmdUserBandLeft : kCmdUserBandRight;
  return SendShortFrame(command, UserBandParams(c, tinnitus), kSeedManager);
}

QStringList ManagerBandItems(int band) {
  static const char *const kItems[kManagerBands][kManagerBandItems] = {
      {"310Hz", "260Hz", "290Hz", "330Hz", "370Hz"},
      {"490Hz", "420Hz", "470Hz", "520Hz", "590Hz"},
      {"740Hz", "620Hz", "700Hz", "780Hz", "880Hz"},
      {"1.0KHz", "930Hz", "1.1KHz", "1.2KHz", "1.3KHz"},
      {"1.8KHz", "1.5KHz", "1.7KHz", "1.9KHz", "2.1KHz"},
      {"2.6KHz", "2.2KHz", "2.5KHz", "2.8KHz", "3.1KHz"},
      {"4.2KHz", "3.5KHz", "4.0KHz", "4.4KHz", "5.0KHz"},
      {"6.3KHz", "5.3KHz", "5.9KHz", "6.6KHz", "7.5KHz"},
      {"10KHz", "8.4KHz", "9.5KHz", "11KHz", "12KHz"},
  };
  QStringList items;
  // A band outside 0..8 gives an empty list.
  if (band < 0 || band >= kManagerBands) return items;
  for (const char *text : kItems[band]) items << QString::fromLatin1(text);
  return items;
}

QStringList ManagerCycleItems() {
  QStringList items{QStringLiteral("Off")};
  for (int n = 1; n <= kManagerBands; ++n) items << QStringLiteral("Band %1").arg(n);
  return items;
}

std::array<uint8_t, 5> BandChoiceParams(const std::array<int, kManagerBands> &items) {
  auto item = [&items](int band) { return std::clamp(items[static_cast<size_t>(band)], 0, kManagerBandItems - 1); };
  std::array<uint8_t, 5> p{};
  // Each byte packs two bands: the even-indexed band's item times 32 (bits 7..5) plus the next
  // band's item times 2 (bits 3..1). For example, items 3 and 4 give 96 + 8 = 104. Band 8 sits
  // alone in the high bits of p5.
  for (int k = 0; k < 4; ++k) p[static_cast<size_t>(k)] = static_cast<uint8_t>(item(2 * k) * 32 + item(2 * k + 1) * 2);
  p[4] = static_cast<uint8_t>(item(8) * 32);
  return p;
}

std::array<uint8_t, 5> CycleParams(const std::array<int, kManagerCycles> &cycles, bool tinnitus) {
  // Each cycle is clamped to 0 (Off) .. 9. p4 is the priority and p5 is always 0.
  auto cycle = [&cycles](int k) { return static_cast<uint8_t>(std::clamp(cycles[static_cast<size_t>(k)], 0, kManagerBands)); };
  return {cycle(0), cycle(1), cycle(2), static_cast<uint8_t>(tinnitus ? 1 : 0), 0};
}

bool SendBandChoiceFrame(uint8_t command, const std::array<int, kManagerBands> &items) {
  return SendShortFrame(command, BandChoiceParams(items));
}

bool SendCycleFrame(uint8_t command, const std::array<int, kManagerCycles> &cycles, bool tinnitus) {
  return SendShortFrame(command, CycleParams(cycles, tinnitus));
}
