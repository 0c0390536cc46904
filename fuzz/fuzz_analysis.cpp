// The analysis file read whole, as the 72-band window and the hearing manager read it: the
// file checks, the tables and the count of missing values, then the manager's user bands.
// A refused file leaves the tables alone and is refused in the reader's words, for the
// reason the checks give (an empty file and CR line ends in the words every reader shares).
// An accepted file holds only values within their ranges, lacks exactly the keys the profile
// does not hold, writes back lacking no value and reads again to the same identity and
// tables; and its marked bands become the manager's columns.
#include <QByteArray>
#include <QFileInfo>
#include <cstdint>
#include <utility>
#include <vector>

#include "fitting/manager_bands.h"
#include "fuzz_check.h"
#include "fuzz_input_file.h"
#include "platform/profile.h"
#include "results/analysis_file.h"

namespace {
bool SameTables(const AnalysisTables &a, const AnalysisTables &b) {
  return a.info == b.info && a.freqOpt == b.freqOpt && a.mark == b.mark && a.level == b.level;
}
AnalysisTables RoundTrip(const AnalysisTables &t) {
  IniProfile out;
  FillAnalysisProfile(out, t);
  IniProfile in;
  in.Parse(out.Serialize());
  FUZZ_CHECK(!MissingAnalysisValues(in).Any());  // what we write lacks no value
  AnalysisTables back;
  FUZZ_CHECK(ParseAnalysisProfile(in, &back));
  return back;
}

// The keys every file we write holds, in the writer's order, as (section, key).
std::vector<std::pair<QString, QString>> LayoutKeys() {
  std::vector<std::pair<QString, QString>> keys;
  for (const QString &k : kUserInfoKeys) keys.emplace_back(kUserInfoSection, k);
  for (const QString &section : {kLeftSection, kRightSection})
    for (int n = 1; n <= kBandRowsPerEar; ++n)
      for (AnalysisKeyGroup g : {AnalysisKeyGroup::FreqOpt, AnalysisKeyGroup::Class, AnalysisKeyGroup::Level})
        for (int s = 0; s < kBandSemitones; ++s) keys.emplace_back(section, AnalysisKeyName(n, s, g));
  return keys;
}

// The count, recounted key by key from the profile.
void CheckMissing(const IniProfile &ini, const MissingValues &m) {
  static const std::vector<std::pair<QString, QString>> keys = LayoutKeys();
  FUZZ_CHECK(m.expected == static_cast<int>(keys.size()));
  int missing = 0;
  const std::pair<QString, QString> *first = nullptr;
  for (const auto &k : keys) {
    if (ini.HasKey(k.first, k.second)) continue;
    ++missing;
    if (!first) first = &k;
  }
  FUZZ_CHECK(m.missing == missing);
  if (first) FUZZ_CHECK(m.firstSection == first->first && m.firstKey == first->second);
  FUZZ_CHECK(m.fileCut == ini.LastLineCut());
  if (!m.cutKey.isEmpty()) FUZZ_CHECK(ini.KeyCut(m.cutSection, m.cutKey));
}

// The manager's columns: the first three bands of each ear marked Wide, Normal or Narrow,
// rising, each with its mark as width and the volume of its window; the levels held to the
// codes; what goes out within what the device takes.
void CheckUserBands(const AnalysisTables &t) {
  UserBandState state;
  ApplyAnalysisToUserBands(state, t);
  FUZZ_CHECK(state.loaded == 1);
  for (int e = kEarLeft; e <= kEarRight; ++e) {
    const UserBandEar &ear = state.ears[static_cast<size_t>(e)];
    std::vector<int> marked;
    for (int band = 0; band < kUserBandGrid; ++band) {
      const size_t i = static_cast<size_t>(MakeBandIndex(e, band / kBandSemitones, band % kBandSemitones));
      FUZZ_CHECK(ear.level[static_cast<size_t>(band)] == t.level[i]);  // accepted levels are codes already
      const uint8_t option = t.freqOpt[i];
      if (option >= kFreqOptWide && option <= kFreqOptNarrow && marked.size() < kUserBandsPerEar)
        marked.push_back(band);
    }
    FUZZ_CHECK(MarkedUserBands(ear) == marked);
    for (size_t k = 0; k < kUserBandsPerEar; ++k) {
      if (k < marked.size()) {
        FUZZ_CHECK(ear.band[k] == marked[k]);
        FUZZ_CHECK(ear.width[k] == ear.option[static_cast<size_t>(marked[k])]);
        FUZZ_CHECK(ear.volume[k] == UserBandVolume(ear, marked[k], ear.width[k]));
      } else {
        FUZZ_CHECK(ear.volume[k] == kUserBandVolumeDefault);
      }
      const UserBandColumn column{static_cast<int>(k) + 1, ear.band[k], ear.width[k], ear.volume[k]};
      const std::array<uint8_t, 5> p = UserBandParams(column, false);
      FUZZ_CHECK(p[1] >= 1 && p[1] <= kBandTestedOctaves && p[2] >= 1 && p[2] <= kBandSemitones);
      FUZZ_CHECK(p[3] >= kFreqOptWide && p[3] <= kFreqOptNarrow);
      FUZZ_CHECK(p[4] <= kUserBandVolumeMax);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString path = WriteFuzzInput(data, size, QStringLiteral("in.dgs"));
  AnalysisTables first;
  first.info.name = QStringLiteral("untouched");
  MissingValues missing;
  const FileStatus st = ReadAnalysisFile(path, &first, &missing);
  const FileStatus text = CheckTextFile(path, bytes);
  if (!st) {
    FUZZ_CHECK(first.info.name == QStringLiteral("untouched"));
    FUZZ_CHECK(st.error.startsWith(AnalysisNotTaggedMessage(path)));
    if (!text) {
      FUZZ_CHECK(st.error == RefusalWithReason(AnalysisNotTaggedMessage(path), text.error));
      if (bytes.isEmpty()) FUZZ_CHECK(st.error.endsWith(EmptyFileReason()));
      bool loneCr = false;  // a CR with anything but LF after it
      for (qsizetype k = 0; k + 1 < bytes.size(); ++k) loneCr = loneCr || (bytes[k] == '\r' && bytes[k + 1] != '\n');
      if (loneCr && !st.error.contains(QStringLiteral("CP949"))) FUZZ_CHECK(st.error.endsWith(LoneCrReason()));
      return 0;
    }
    // Text the checks pass: refused for its tag or a value, as the in-memory parse says.
    IniProfile ini;
    ini.Parse(bytes);
    AnalysisTables t;
    QString why;
    FUZZ_CHECK(!ParseAnalysisProfile(ini, &t, &why));
    FUZZ_CHECK(st.error == RefusalWithReason(AnalysisNotTaggedMessage(path), why));
    return 0;
  }
  FUZZ_CHECK(text);
  FUZZ_CHECK(!bytes.isEmpty());
  for (int i = 0; i < kBandTableSize; ++i) {
    FUZZ_CHECK(first.freqOpt[static_cast<size_t>(i)] <= 3);
    FUZZ_CHECK(first.mark[static_cast<size_t>(i)] <= 5);
    FUZZ_CHECK(IsValidLevelCode(first.level[static_cast<size_t>(i)]));
  }
  IniProfile ini;
  ini.Parse(bytes);
  CheckMissing(ini, missing);
  CheckUserBands(first);

  const AnalysisTables second = RoundTrip(first);
  const ClientInfo &i = first.info;
  // Bytes outside the code page read as U+FFFD and are written as '?'; a lone CR inside a
  // line is written as a blank so that it cannot split the line. Neither comes from an
  // edit; such a file must still come back the same from its second writing on.
  const QString all = i.id + i.name + i.age + i.birth + i.gender + i.date + i.transducer + i.contact;
  const bool lossy = all.contains(QChar(0xFFFD)) || all.contains(QLatin1Char('\r'));
  if (lossy)
    FUZZ_CHECK(SameTables(second, RoundTrip(second)));
  else
    FUZZ_CHECK(SameTables(first, second));
  return 0;
}
