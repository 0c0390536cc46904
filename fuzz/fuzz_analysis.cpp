// The analysis file reader. A file it accepts holds only values within their ranges, and
// writes back, lacking no value, and reads again to the same identity and tables.
#include <QByteArray>
#include <cstdint>

#include "fuzz_check.h"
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IniProfile ini;
  ini.Parse(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  AnalysisTables first;
  QString why;
  if (!ParseAnalysisProfile(ini, &first, &why)) return 0;
  FUZZ_CHECK(why.isEmpty());
  for (int i = 0; i < kBandTableSize; ++i) {
    FUZZ_CHECK(first.freqOpt[static_cast<size_t>(i)] <= 3);
    FUZZ_CHECK(first.mark[static_cast<size_t>(i)] <= 5);
    FUZZ_CHECK(IsValidLevelCode(first.level[static_cast<size_t>(i)]));
  }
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
