// The analysis file (.dgs): an INI file with the tag "ZOLK"="ANALYSIS" in section
// "Roduziza", the client's identity in "USER INFO", and for each ear (sections "LEFT",
// "RIGHT") three values per band of 7 octaves of 12 semitones. Writer and reader work on
// AnalysisTables and paths; the windows show the dialogs and messages.
#pragma once

#include <QString>
#include <QStringList>

#include "results/band_tables.h"
#include "platform/missing_values.h"
#include "platform/textfile.h"

// The client's identity as result files carry it, in the order of the "USER INFO" keys.
struct ClientInfo {
  QString id;          // ID
  QString name;        // NAME
  QString age;         // AGE
  QString birth;       // BIRTH
  QString gender;      // GENDER
  QString date;        // DATE
  QString transducer;  // TRANSDUCER
  QString contact;     // CONTACT

  bool operator==(const ClientInfo &) const = default;
};

// A snapshot of the process-wide identity strings (g_strClientId .. g_strContact).
ClientInfo CurrentClientInfo();
// The fields the operator typed, labelled as the main window labels them, for the warning
// before a save about characters the files' code page cannot hold.
QList<QPair<QString, QString>> TypedIdentityFields(const ClientInfo &info);

// Content of one analysis file.
struct AnalysisTables {
  ClientInfo info;
  BandByteTable freqOpt{};  // band option 0..3
  BandByteTable mark{};     // CommentClass code
  BandLevelTable level;     // LevelCode

  AnalysisTables() { level.fill(kLevelCodeUntested); }
};

// The USER INFO values of the last analysis file loaded without Compare, in key order;
// empty until a load.
extern ClientInfo g_loadedUserInfo;

// File format names.
inline const QString kAnalysisTagSection = QStringLiteral("Roduziza");
inline const QString kAnalysisTagKey = QStringLiteral("ZOLK");
inline const QString kAnalysisTagValue = QStringLiteral("ANALYSIS");
inline const QString kUserInfoSection = QStringLiteral("USER INFO");
inline const QString kLeftSection = QStringLiteral("LEFT");
inline const QString kRightSection = QStringLiteral("RIGHT");
inline const QString kAnalysisSeparatorValue = QStringLiteral("============");
// The USER INFO keys in file order.
extern const QStringList kUserInfoKeys;

enum class AnalysisKeyGroup { FreqOpt, Class, Level };
// Key name of one band: n (1..7) followed by the group's suffix, e.g. "1 C  RV FREQ_OPT",
// "7 B# OCTAVE" (the twelfth semitone is named B# in every group).
QString AnalysisKeyName(int n, int semitone, AnalysisKeyGroup group);

// Dialogs and messages of the 72-band window's save and load.
inline const QString kAnalysisExtension = QStringLiteral("dgs");
inline const QString kAnalysisNameSuffix = QStringLiteral("_M_Analysis");
inline const QString kAnalysisSaveTitle = QStringLiteral("Analysis Save");
inline const QString kAnalysisSaveFilter = QStringLiteral("Diagnosis file(*.dgs)");
inline const QString kAnalysisOpenTitle = QStringLiteral("Analysis file open");
inline const QString kAnalysisOpenFilter = QStringLiteral("Analysis file(*.dgs)");
inline const QString kFileErrorCaption = QStringLiteral("File error!");
// "<name.ext> The file is not an environment file." for a file without the tag.
QString AnalysisNotTaggedMessage(const QString &path);

// The longest file name the result files may have, in bytes of the file system's UTF-8
// (Linux and most file systems take 255), and the longest extension added to an offered
// name (".txt", ".dgs", ".ini").
constexpr int kMaxFileNameBytes = 255;
constexpr int kLongestResultExtension = 4;
// The name offered by a save dialog for a result file: g_strFileBase rebuilt, made one safe
// file name (FileNameSafe), then `suffix`. A client's name too long for the file system is
// shortened so that the name with its extension fits; the date suffix, the transducer
// letter and `suffix` are always kept whole.
QString OfferedResultName(const QString &suffix);
// `base` with every character that cannot stand in a file name here or on Windows, or that
// the file dialog reads specially, replaced by '_': / \ " < > : | ? * and control characters.
QString FileNameSafe(const QString &base);

// The path the 72-band window writes for the path the operator chose: the chosen folder and
// name with the extension replaced by ".dgs".
QString AnalysisSavePath(const QString &chosen);

// Writes `tables` to `path`, keeping lines of an existing file that the layout does not
// name; a file that did not exist gets exactly the 531 lines of the layout. Each identity
// value stays on its key's line: a line break in it is written as a blank (a tab is kept).
FileStatus WriteAnalysisFile(const QString &path, const AnalysisTables &tables);
// The bytes WriteAnalysisFile would write to `path` (the file's other lines kept), for a
// caller that writes it together with another file. Fails on a folder, and in the save's
// words on a file there that cannot be read to keep its lines (ReadFileToReplace).
FileStatus AnalysisFileBytes(const QString &path, const AnalysisTables &tables, QByteArray *bytes);

class IniProfile;
// The analysis keys of `tables` set into `ini`, keeping every line the layout does not name.
void FillAnalysisProfile(IniProfile &ini, const AnalysisTables &tables);
// The tables of a parsed analysis file. False, with `tables` untouched, without the tag
// (`why` empty) or with a value that is no whole number within its range: band option 0..3,
// class 0..5, level code 0..103 (`why` names the key, its section and the value).
bool ParseAnalysisProfile(const IniProfile &ini, AnalysisTables *tables, QString *why = nullptr);
// "The value "259" of "1 C  RV FREQ_OPT" in section LEFT is not a whole number from 0 to 3."
QString AnalysisValueProblem(const QString &section, const QString &key, const QString &value, int lo, int hi);

// The keys every analysis file we write holds, in the order written: the 8 USER INFO keys
// and the 3 keys of each of the 168 bands (512; the tag is checked on its own and the row
// separators carry nothing), looked for in `ini`.
MissingValues MissingAnalysisValues(const IniProfile &ini);

// Reads an analysis file. Missing keys take the defaults: "-" for USER INFO, 0 for options
// and classes, 5 for levels; `missing`, when given, says which (MissingAnalysisValues).
// Refused with AnalysisNotTaggedMessage: a file whose tag is not exactly "ANALYSIS"; and,
// with the reason on a second line, a file that cannot be read (no such file, no
// permission, an I/O error, no CP949 converter, far too large, not a regular file), that is
// not CP949 text, is empty or has lines that end in CR alone (CheckTextFile), or that holds a value outside its range
// (ParseAnalysisProfile).
FileStatus ReadAnalysisFile(const QString &path, AnalysisTables *tables, MissingValues *missing = nullptr);

// The 72-band window's tables and identity as an analysis file holds them.
AnalysisTables CurrentBandAnalysis();

// Puts a loaded file into the process-wide state as the 72-band window's LOAD does.
// Without compare: g_loadedUserInfo, the identity strings (all but DATE), g_bandLevel,
// g_bandMark and g_bandFreqOpt. With compare: g_compareLevel only. In both cases the option
// counts are recounted from g_bandFreqOpt and capped at 3.
void ApplyAnalysisToBandTables(const AnalysisTables &tables, bool compare);
