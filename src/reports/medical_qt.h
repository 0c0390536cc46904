// The medical questionnaire: four pages of yes/no questions with notes, the dependency
// rules between rows, the consent that unlocks the pages, and the printout of the answers.
// The answers live in memory only and are cleared at every opening.
#pragma once

#include "platform/dialog.h"
#include "reports/questionnaire_page.h"

#include <array>

namespace MedicalQtIds {
constexpr int kPrevious = 1096;
constexpr int kNext = 1155;
constexpr int kConsentLabel = 1176;
constexpr int kConsent = 1189;
constexpr int kPrint = 1191;
constexpr int kPrinterCombo = 1192;
constexpr int kWordLabels[4] = {1193, 1194, 1195, 1196};
// Per control row 0..7: question static, No, Middle, Yes, note edit.
struct RowIds {
  int question, no, middle, yes, note;
};
constexpr RowIds kRows[8] = {
    {1147, 1156, 1157, 1158, 1159}, {1148, 1160, 1161, 1162, 1163}, {1149, 1164, 1165, 1166, 1167},
    {1150, 1168, 1169, 1170, 1171}, {1151, 1172, 1173, 1174, 1175}, {1152, 1178, 1179, 1180, 1177},
    {1153, 1182, 1183, 1184, 1181}, {1154, 1186, 1187, 1188, 1185},
};
}  // namespace MedicalQtIds

class CMEDICAL_QT : public CDialogBase {
  Q_OBJECT

 public:
  explicit CMEDICAL_QT(QWidget *parent = nullptr);

  const QuestionnaireAnswers &Answers() const { return m_answers; }
  int Page() const { return m_nPage; }

  void OnBnClickedNext();
  void OnBnClickedPrevious();
  void OnBnClickedConsent();
  void OnBnClickedPrintQuestionnaire();

 protected:
  bool OnInitDialog() override;

 private:
  void InitControls();
  void ShowPage();
  void SavePage();
  void OnRowNo(int row);
  void OnRowMiddle(int row);
  void OnRowYes(int row);
  void ForceNo(int row);
  void EnableRow(int row);
  // The rows that `row` governs on the current page (none when it governs nothing here).
  std::vector<int> Dependents(int row) const;

  QuestionnaireAnswers m_answers;
  std::array<QString, kQtSlots> m_strQuestion;
  std::array<QString, kQtSlots * 3> m_strOption;
  int m_nPage = 0;
};
