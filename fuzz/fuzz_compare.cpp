// The comparison form's reader. A file it accepts holds only level codes 0..103, answer
// classes 0..5 and text that decoded in the code page, and its tables, screen picture and
// printed page are computed and drawn without undefined behaviour.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_input_file.h"
#include "reports/compare_data.h"
#include "shared/level_code.h"

// Text on a picture needs the font database, which needs an application.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const QString path = WriteFuzzInput(data + 1, size - 1, QStringLiteral("in.dgs"));
  LoadedResultSet set;
  if (LoadResultFile(path, &set).status != CompareLoadStatus::Loaded) return 0;
  for (double v : set.level) FUZZ_CHECK(v >= kLevelCodeMin && v <= kLevelCodeMax);
  for (double v : set.txtLevel) FUZZ_CHECK(v >= kLevelCodeMin && v <= kLevelCodeMax);
  for (uint8_t m : set.mark) FUZZ_CHECK(m <= 5);
  // Bytes outside the code page refuse the file: no text shown was garbled in decoding.
  for (const QString *s : {&set.name, &set.date, &set.transducerText, &set.contactText})
    FUZZ_CHECK(!s->contains(QChar(0xFFFD)));

  CompareFormData d;
  d.result = set;
  d.compare = set;
  d.compareMode = data[0] & 1;
  d.loaded = true;
  d.octave = data[0] % kFormOctaves;
  d.deviceEdition = (data[0] & 0x80) ? 0xA3 : 0xA2;
  (void)ComputeValueTable(d);
  (void)ComputeCurveTables(d);
  // Drawn small: what is checked is the arithmetic, not the pixels.
  QImage img(75, 70, QImage::Format_RGB32);
  QPainter p(&img);
  p.scale(0.1, 0.1);
  DrawComparePicture(p, d);
  p.scale(0.02, 0.02);
  DrawComparePage(p, d);
  return 0;
}
