// The prescription's audiogram reader (.dgs or .txt, told apart by the tag). Every threshold
// it accepts is a level within 0..103, and the gains made from it are finite.
#include <QString>
#include <cmath>
#include <cstdint>

#include "fitting/prescription.h"
#include "fuzz_check.h"
#include "fuzz_input_file.h"
#include "shared/level_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString path = WriteFuzzInput(data, size, QStringLiteral("in.dgs"));
  EqAudiogram a;
  if (!ReadEqAudiogram(path, &a)) return 0;
  for (const EqThresholds *ear : {&a.left, &a.right}) {
    for (double t : *ear) FUZZ_CHECK(std::isfinite(t) && t >= kLevelCodeMin && t <= kLevelCodeMax);
    const EqEarFit fit = ApplyPrescriptionForEar(CalcPrescription(*ear));
    for (double g : fit.gain) {
      FUZZ_CHECK(std::isfinite(g));
      FUZZ_CHECK(!FormatEqGain(g).isEmpty());
    }
    for (double p : fit.plot) FUZZ_CHECK(std::isfinite(p));
  }
  return 0;
}
