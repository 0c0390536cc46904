// The prescription from a stored audiogram: the thresholds of both ears read from an
// analysis file (.dgs) or a measurement text (.txt), and the gains of the five peaking bands
// at 500 Hz .. 6 kHz computed from one ear. Reads the files with its own tolerances (rows of
// other frequencies are skipped) through the shared INI and text readers. Window-free.
#pragma once

#include "platform/missing_values.h"
#include "platform/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// Frequencies in the order of the threshold arrays.
constexpr std::array<int, 7> kEqAudiogramHz = {250, 500, 1000, 2000, 4000, 6000, 8000};

// Thresholds as the files store them (level codes, dB HL + 5), 250 .. 8000 Hz.
using EqThresholds = std::array<double, 7>;

struct EqAudiogram {
  EqThresholds left{};
  EqThresholds right{};
  // The layout frequencies (Hz) of each ear that the file does not measure (a text file
  // without the row, or whose rows disagree): an ear with any is not prescribed.
  QList<int> leftMissing, rightMissing;
  // One sentence per text row that is not used (HeldLevels::Notes).
  QStringList unusedRows;

  bool Complete(int ear) const { return (ear == 0 ? leftMissing : rightMissing).isEmpty(); }
};

inline const QString kEqAudiogramLoadTitle = QStringLiteral("MEASURE FILE LOAD");
inline const QString kEqAudiogramFilter =
    QStringLiteral("Diagnosis file(*.dgs)|*.dgs|Measure files(*.txt)|*.txt||");

// Reads a file of either kind; the "ZOLK" tag of section "Roduziza" decides which. The 6 kHz
// thresholds are interpolated. A text file gives a threshold only where it holds one
// (HeldLevels): rows at other frequencies, 6000 Hz among them, are not used but named, and a
// frequency without a row, or whose rows disagree, stays 0 and is listed as missing.
// Refused with "Not a supported file." (kNotSupportedMessage), `out` left alone: a text file
// without exactly six right-ear rows; and, with the reason on a second line, a file that
// cannot be read (no such file, a folder, no permission, an I/O error, no CP949 converter,
// far too large, not a regular file), one that is not CP949 text, is empty or has lines that
// end in CR alone (CheckTextFile), a text file whose last line has no line end (CheckLastLineEnded), an
// analysis level that is not a whole number from 0 to 103, or a text level that is not wholly
// a number from 0 to 103.
// `missing`, when given, names the keys an accepted analysis file lacks, counted over the
// whole file as every reader of it counts them (MissingAnalysisValues); a text file has none.
FileStatus ReadEqAudiogram(const QString &path, EqAudiogram *out, MissingValues *missing = nullptr);

// Why an ear is not prescribed: "The file holds no levels for the left ear, so no
// prescription is made for it." when it has none of the six, else naming the frequencies it
// lacks; and that the bands keep what they hold (perhaps the other ear's prescription).
QString EarNotHeldMessage(int ear, const QList<int> &missingHz);
inline const QString kNoPrescriptionCaption = QStringLiteral("No prescription");

// The 6 kHz threshold of each ear becomes the mean of 4 and 8 kHz.
void Interpolate6kHz(EqAudiogram *a);

// The seven targets of one ear (250 .. 8000 Hz), none above 6 dB.
EqThresholds CalcPrescription(const EqThresholds &thresholds);

// What one ear's targets give: the drawn target and the final gains, 250 .. 6000 Hz.
struct EqEarFit {
  std::array<double, 6> plot{};
  std::array<double, 6> gain{};
};
EqEarFit ApplyPrescriptionForEar(const EqThresholds &targets);

// A gain as the GAIN edits show it: "%.1f" (a small negative value stays "-0.0").
QString FormatEqGain(double gain);
