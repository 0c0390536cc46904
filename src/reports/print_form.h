// The comparison form (Graph View): loads a stored result and a second one to compare,
// draws both side by side with their value tables, and prints them on the chosen printer.
// Modeless; the main window keeps at most one open. The data, loading rules, tables and
// drawings live in compare_data.h.
#pragma once

#include "platform/dialog.h"
#include "reports/compare_data.h"

namespace PrintFormIds {
constexpr int kPrint = 1010;
constexpr int kLoadFile = 1011;
constexpr int kCompare = 1018;
constexpr int kOctave = 1019;
constexpr int kPrinterCombo = 1112;
}  // namespace PrintFormIds

class CPRINT_FORM : public CDialogBase {
  Q_OBJECT

 public:
  explicit CPRINT_FORM(QWidget *parent = nullptr);

  const CompareFormData &Data() const { return m_data; }

  void OnBnClickedLoadFile();
  void OnBnClickedCompare();
  void OnCbnSelchangeOctave();
  void OnBnClickedPrint();

  // The picture as the form shows it (750 x 700, drawn at client y 10).
  QImage RenderPicture() const;

 protected:
  bool OnInitDialog() override;
  void OnClose() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void ResetLoadedData();
  // Takes the edition of a device that answers now; a lost one leaves the form's as it was.
  void FollowDeviceEdition();

  // Its deviceEdition decides whether the answer classes are shown: the edition of the form's
  // opening, then of each device that answers while the form is open. A lost device resets the
  // process's edition, not what this form draws and prints.
  CompareFormData m_data;
};
