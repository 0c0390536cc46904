// Printer choice and the one-page print job that every printing window shares (report
// preview, questionnaire, comparison form), plus the page helpers their layouts use.
// This folder (src/reports) holds the printing, report, comparison and questionnaire
// windows and their page layouts; it may use results, controls, platform, link and shared.
//
// Usage in a window:
//
//   bool OnInitDialog() override {
//     FillPrinterList(Combo(1112));          // "name,description" entries, default selected
//     ...
//   }
//   void OnBnClickedPrint() {
//     RunPrintJob(this, Combo(1112), [&](QPainter &p) { DrawComparePage(p, data); });
//   }
//
// A page is drawn in printer pixels of a 600-dpi A4 page, origin at the printable area's top
// left corner, y downwards, no scaling. Fonts come from PrintPointFont (size in tenths of a
// point, height computed for a 96-dpi screen as the layouts expect) and texts go through
// DrawPageText, which never treats '&' as a mnemonic.
//
// In tests: a PdfPrinters object (below) replaces the installed printers for its lifetime;
// every job then writes one PDF file and is recorded. Without it the printers are the CUPS
// queues that Qt lists (QPrinterInfo), and the job goes to the chosen queue.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QPainter;
class QPrinter;
class QWidget;

// ---- Printers behind a seam ----

struct PrinterDesc {
  QString name;         // the queue's own name, used whole to print (may hold commas)
  QString description;  // shown after the first comma of the list entry
  bool error = false;   // the printer reports an error state (stopped, off line)
};

class IPrinterSystem {
 public:
  virtual ~IPrinterSystem() = default;
  // The installed printers, in any order.
  virtual std::vector<PrinterDesc> Printers() = 0;
  // The default printer's name; empty when there is none.
  virtual QString DefaultPrinterName() = 0;
  // Points `printer` at the named queue. Returns false when that queue cannot be used as is
  // (the job must then not go anywhere else).
  virtual bool Direct(QPrinter &printer, const QString &name) = 0;
  // After the page was handed over (QPainter::end succeeded): false when the system reports
  // that the job failed.
  virtual bool Finished(QPrinter &printer) = 0;
};

// The printers in use: the installed ones unless a test installed its own.
IPrinterSystem &PrinterSystem();
// nullptr restores the installed printers. The caller keeps ownership.
void SetPrinterSystem(IPrinterSystem *system);

// Test printers: installs itself for its lifetime (and puts back what was installed before). Every job on any of its printers writes
// "<dir>/job-<n>.pdf" (n from 1) at 600 dpi, A4, with zero margins, so page pixels are PDF
// positions times 600/72.
class PdfPrinters : public IPrinterSystem {
 public:
  explicit PdfPrinters(const QString &dir);
  ~PdfPrinters() override;
  PdfPrinters(const PdfPrinters &) = delete;
  PdfPrinters &operator=(const PdfPrinters &) = delete;

  void Add(const QString &name, const QString &description, bool error = false);
  void Remove(const QString &name);          // the printer vanishes
  void SetError(const QString &name, bool error);
  void SetDefault(const QString &name) { m_default = name; }
  void FailNextStart() { m_failStart = true; }   // the next job cannot start
  void FailNextFinish() { m_failFinish = true; } // the next job fails after its page

  struct Job {
    QString printer;
    QString pdfPath;
  };
  const std::vector<Job> &Jobs() const { return m_jobs; }

  std::vector<PrinterDesc> Printers() override { return m_printers; }
  QString DefaultPrinterName() override { return m_default; }
  bool Direct(QPrinter &printer, const QString &name) override;
  bool Finished(QPrinter &printer) override;

 private:
  QString m_dir;
  IPrinterSystem *m_previous = nullptr;
  std::vector<PrinterDesc> m_printers;
  QString m_default;
  std::vector<Job> m_jobs;
  bool m_failStart = false;
  bool m_failFinish = false;
};

// ---- The printer combo ----

// "name,description", as the list shows a printer.
QString PrinterEntryText(const PrinterDesc &printer);

// Fills an editable combo with one entry per installed printer, sorted without regard to
// case, each entry keeping its printer's name whole; selects the default printer's entry
// (none when there is no default or it is not listed). Text typed into the combo's edit
// field afterwards clears the selection, so that only a list entry can choose a printer.
void FillPrinterList(QComboBox *combo);

// The name of the printer whose list entry is chosen; empty when no entry is chosen (or the
// edit field holds anything else than the chosen entry's text).
QString ChosenPrinterName(const QComboBox *combo);

// ---- The job ----

enum class PrintOutcome {
  NothingChosen,  // no list entry chosen: nothing printed, nothing shown
  Failed,         // a message under "Printing failure" was shown; nothing or an empty job
  Printed,        // the page was handed to the printer
};

// Caption and texts of the failure messages.
extern const char *const kPrintFailureCaption;  // "Printing failure"

// Prints exactly one page on the printer of the combo's chosen entry: document "Untitle",
// 600 dpi, A4, portrait, one copy, no dialog. `drawPage` draws in printer pixels. Every
// failure (printer gone, in error, job or page that cannot start or finish) is shown to the
// operator in a message box owned by `owner`; the job never falls back to another printer.
PrintOutcome RunPrintJob(QWidget *owner, const QComboBox *combo,
                         const std::function<void(QPainter &)> &drawPage);

// As RunPrintJob for a printer name already chosen (empty: NothingChosen).
PrintOutcome RunPrintJobOn(QWidget *owner, const QString &printerName,
                           const std::function<void(QPainter &)> &drawPage);

// ---- Page helpers ----

constexpr int kPrintDpi = 600;
constexpr int kPrintScreenDpi = 96;  // the layouts' fonts are sized for a 96-dpi screen

// Character height in printer pixels of a font of `tenthsOfPoint`: 96 * size / 720,
// e.g. 400 -> 53, 550 -> 73, 800 -> 106, 1500 -> 200.
int PrintFontPixelHeight(int tenthsOfPoint);

// A printing font of `tenthsOfPoint` in `face` (mapped by FontFamiliesFor, Korean text
// falling back to NanumGothic), normal weight.
QFont PrintPointFont(int tenthsOfPoint, const QString &face);

// Text flags of the layouts, as the pages give them.
enum PageTextFlags : unsigned {
  kDtLeft = 0x0,
  kDtTop = 0x0,
  kDtCenter = 0x1,
  kDtRight = 0x2,
  kDtVCenter = 0x4,     // only together with kDtSingleLine; otherwise the text sits at the top
  kDtBottom = 0x8,      // likewise
  kDtSingleLine = 0x20,
};

// Draws `text` literally ('&' stays '&'), with a transparent background, in the painter's
// font and pen colour, placed in `rect` by `flags`. Lines break only at "\n" / "\r\n". The
// text is not clipped to the rectangle, so nothing written is ever cut off.
void DrawPageText(QPainter &painter, const QRect &rect, unsigned flags, const QString &text);
