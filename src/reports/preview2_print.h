// The report window of the audiometry tests: on a white page the client header, the results
// as tables and both audiograms of one test, in the 6-band or the 72-band layout that the
// report hand-over chose (results/report_handover.h), with a printer combo, PRINT and, in
// the 6-band layout, three comment boxes that go onto the printed page. The drawing itself is
// window-free in report_page.h.
#pragma once

#include "platform/dialog.h"
#include "reports/print_job.h"
#include "reports/report_page.h"

class CPREVIEW2_PRINT : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDC_BTN_PRINT = 1096,
    IDC_COMBO_PRINTER = 1097,
    IDC_EDIT_GENERAL = 1101,
    IDC_EDIT_LEFT = 1102,
    IDC_EDIT_RIGHT = 1103,
  };

  explicit CPREVIEW2_PRINT(QWidget *parent = nullptr);
  ~CPREVIEW2_PRINT() override;

  ReportComments Comments() const;
  // The outcome of the last press of PRINT.
  PrintOutcome LastPrint() const { return m_lastPrint; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}
  bool PreTranslateKey(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void OnBnClickedPrint();

  PrintOutcome m_lastPrint = PrintOutcome::NothingChosen;
};
