/*
 * Sends one page to the printer chosen in a combo. FillPrinterList lists the current
 * IPrinterSystem's printers sorted by their text, selects the default and guards the edit field.
 * ChosenPrinterName returns only an unedited choice. RunPrintJobOn checks that printer again,
 * directs a high-resolution QPrinter at it, sets an A4 portrait page and runs the caller's
 * drawing. The installed printers serve unless SetPrinterSystem installs another; PdfPrinters does
 * so for its lifetime, writing each job to a numbered PDF, and can fail the next start or finish
 * once. Every failure shows a message and returns Failed.
 */
#include "reports/print_job.h"

#include "platform/fonts.h"

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/message_box.h"

const char *const kPrintFailureCaption = "Printing failure";

namespace {

// The installed printers: the CUPS queues that Qt's print support lists.
class InstalledPrinters : public IPrinterSystem {
 public:
  std::vector<PrinterDesc> Printers() override {
    std::vector<PrinterDesc> out;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
      out.push_back({info.printerName(), info.description(), info.state() == QPrinter::Error});
    return out;
  }
  QString DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName(); }
  bool Direct(QPrinter &printer, const QString &name) override {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    // Qt quietly switches to PDF output or another queue when the name is not a printer;
    // a job must go to the chosen queue or nowhere.
    return printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == name;
  }
  // Asked after painter.end(): a job that ended in an error state does not count as printed.
  bool Finished(QPrinter &printer) override { return printer.printerState() != QPrinter::Error; }
};

InstalledPrinters g_installedPrinters;
// Null means the installed printers, through PrinterSystem().
IPrinterSystem *g_printerSystem = nullptr;

// The shown text adds the description, so the bare name is kept in its own role.
constexpr int kPrinterNameRole = Qt::UserRole + 1;

void ShowFailure(QWidget *owner, const QString &text) {
  PlatformMessageBox(owner, text, QString::fromLatin1(kPrintFailureCaption), MbButtons::Ok,
                     MbIcon::Error);
}

// The pointer points into `printers` and is valid only while that vector lives. With duplicate
// names the first one wins.
const PrinterDesc *FindPrinter(const std::vector<PrinterDesc> &printers, const QString &name) {
  for (const PrinterDesc &p : printers)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

IPrinterSystem &PrinterSystem() {
  return g_printerSystem ? *g_printerSystem : g_installedPrinters;
}

void SetPrinterSystem(IPrinterSystem *system) { g_printerSystem = system; }

// ---- Test printers ----

PdfPrinters::PdfPrinters(const QString &dir) : m_dir(dir), m_previous(g_printerSystem) {
  // Installs itself at once and remembers the previous system to restore it.
  SetPrinterSystem(this);
}

PdfPrinters::~PdfPrinters() {
  // The previous system is restored only while this one is still current.
  if (g_printerSystem == this) SetPrinterSystem(m_previous);
}

void PdfPrinters::Add(const QString &name, const QString &description, bool error) {
  m_printers.push_back({name, description, error});
}

void PdfPrinters::Remove(const QString &name) {
  std::erase_if(m_printers, [&](const PrinterDesc &p) { return p.name == name; });
}

void PdfPrinters::SetError(const QString &name, bool error) {
  for (PrinterDesc &p : m_printers)
    if (p.name == name) p.error = error;
}

bool PdfPrinters::Direct(QPrinter &printer, const QString &name) {
  // With m_failStart set, the output goes into a folder that does not exist, so painter.begin
  // fails. Otherwise jobs are named job-1.pdf, job-2.pdf and so on, and a failed start takes a
  // number too.
  const QString path =
      m_failStart ? QDir(m_dir).filePath(QStringLiteral("no-such-dir/job.pdf"))
                  : QDir(m_dir).filePath(QStringLiteral("job-%1.pdf").arg(m_jobs.size() + 1));
  // Each failure flag applies to a single job and is cleared once used.
  m_failStart = false;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  m_jobs.push_back({name, path});
  // The PDF target is always accepted, with no check like the installed system's queue check.
  return true;
}

bool PdfPrinters::Finished(QPrinter &) {
  const bool ok = !m_failFinish;
  m_failFinish = false;
  return ok;
}

// ---- The printer combo ----

QString PrinterEntryText(const PrinterDesc &printer) {
  // E.g. name "Office" with description "Laser" shows as "Office,Laser".
  return printer.name + QLatin1Char(',') + printer.description;
}

void FillPrinterList(QComboBox *combo) {
  if (!combo) return;
  std::vector<PrinterDesc> printers = PrinterSystem().Printers();
  // A stable, case-insensitive sort by the shown text, so equal entries keep the system's order.
  std::stable_sort(printers.begin(), printers.end(), [](const PrinterDesc &a, const PrinterDesc &b) {
    return QString::compare(PrinterEntryText(a), PrinterEntryText(b), Qt::CaseInsensitive) < 0;
  });
  const QString defaultName = PrinterSystem().DefaultPrinterName();
  int defaultIndex = -1;
  {
    // Signals stay blocked during the refill, so no handler sees the cleared or partial list.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const PrinterDesc &p : printers) {
      // The first entry named like the default is selected. With no default or no match, nothing
      // is selected and an editable combo shows empty text.
      if (defaultIndex < 0 && !defaultName.isEmpty() && p.name == defaultName)
        defaultIndex = combo->count();
      combo->addItem(PrinterEntryText(p), p.name);
      combo->setItemData(combo->count() - 1, p.name, kPrinterNameRole);
    }
    // Typed text never becomes a new entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCurrentIndex(defaultIndex);
    if (defaultIndex < 0 && combo->isEditable()) combo->setEditText(QString());
  }
  // Typing into the edit field leaves no entry chosen: a stale selection under other text
  // would print to a printer the operator no longer sees.
  if (QLineEdit *edit = combo->lineEdit()) {
    // The property marks the combo so that a refill does not connect the handler twice.
    if (!combo->property("ridiriPrinterGuard").toBool()) {
      combo->setProperty("ridiriPrinterGuard", true);
      QObject::connect(edit, &QLineEdit::textEdited, combo, [combo, edit](const QString &text) {
        // Only the first edit after a choice acts. The index drops to -1, then the typed text and
        // caret are put back, since clearing the index may replace the edit text.
        if (combo->currentIndex() < 0) return;
        const int cursor = edit->cursorPosition();
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(cursor);
      });
    }
  }
}

QString ChosenPrinterName(const QComboBox *combo) {
  if (!combo) return QString();
  const int index = combo->currentIndex();
  if (index < 0) return QString();
  // Edited text that no longer matches the selected entry counts as no choice.
  if (combo->isEditable() && combo->currentText() != combo->itemText(index)) return QString();
  return combo->itemData(index, kPrinterNameRole).toString();
}

// ---- The job ----

PrintOutcome RunPrintJob(QWidget *owner, const QComboBox *combo,
                         const std::function<void(QPainter &)> &drawPage) {
  return RunPrintJobOn(owner, ChosenPrinterName(combo), drawPage);
}

PrintOutcome RunPrintJobOn(QWidget *owner, const QString &printerName,
                           const std::function<void(QPainter &)> &drawPage) {
  // An empty name means nothing was chosen: no message, just NothingChosen.
  if (printerName.isEmpty()) return PrintOutcome::NothingChosen;
  IPrinterSystem &system = PrinterSystem();
  // The list is read again at print time, because a printer may have gone or failed since the
  // combo was filled.
  const std::vector<PrinterDesc> printers = system.Printers();
  const PrinterDesc *printer = FindPrinter(printers, printerName);
  if (!printer) {
    ShowFailure(owner, QStringLiteral("The printer \"%1\" is no longer installed.\r\n"
                                      "Please choose a printer again.")
                           .arg(printerName));
    return PrintOutcome::Failed;
  }
  if (printer->error) {
    ShowFailure(owner, QStringLiteral("The printer \"%1\" reports an error.\r\n"
                                      "Please check the printer and print again.")
                           .arg(printerName));
    return PrintOutcome::Failed;
  }

  QPrinter job(QPrinter::HighResolution);
  // Direct sets the output; for the installed system it fails when Qt would not keep the name.
  if (!system.Direct(job, printerName)) {
    ShowFailure(owner, QStringLiteral("The print job could not be started on \"%1\".")
                           .arg(printerName));
    return PrintOutcome::Failed;
  }
  // The page settings are applied after Direct, which may change the output format.
  job.setResolution(kPrintDpi);
  job.setPageSize(QPageSize(QPageSize::A4));
  job.setPageOrientation(QPageLayout::Portrait);
  // PDF output gets zero margins. A native printer keeps its own margins, and the origin sits at
  // the printable corner.
  if (job.outputFormat() == QPrinter::PdfFormat)
    job.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  job.setFullPage(false);  // origin at the printable area's corner
  job.setDocName(QStringLiteral("Untitle"));
  job.setCreator(QStringLiteral("RIDIRI"));
  job.setCopyCount(1);
  // 0, 0 sets no page range: the whole document, one page.
  job.setFromTo(0, 0);

  QPainter painter;
  if (!painter.begin(&job)) {
    ShowFailure(owner, QStringLiteral("The print job could not be started on \"%1\".")
                           .arg(printerName));
    return PrintOutcome::Failed;
  }
  // Each page starts with a transparent background and no antialiasing; the painter ends right
  // after drawPage.
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setRenderHint(QPainter::Antialiasing, false);
  drawPage(painter);
  // Printed requires both painter.end() and the system's own check to succeed.
  const bool ended = painter.end();
  if (!ended || !system.Finished(job)) {
    ShowFailure(owner, QStringLiteral("The page could not be printed on \"%1\".")
                           .arg(printerName));
    return PrintOutcome::Failed;
  }
  return PrintOutcome::Printed;
}

// ---- Page helpers ----

int PrintFontPixelHeight(int tenthsOfPoint) { return kPrintScreenDpi * tenthsOfPoint / 720; }

// The pixel size is tenthsOfPoint × kPrintScreenDpi / 720, rounded down by integer division and
// raised to at least 1, in normal weight without kerning.
QFont PrintPointFont(int tenthsOfPoint, const QString &face) {
  QFont font = FaceFont(face);
  font.setPixelSize(std::max(1, PrintFontPixelHeight(tenthsOfPoint)));
  font.setWeight(QFont::Normal);
  font.setKerning(false);
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

void DrawPageText(QPainter &painter, const QRect &rect, unsigned flags, const QString &text) {
  QString literal = text;
  literal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  int align = Qt::AlignLeft;
  // kDtCenter wins over kDtRight. Vertical centring or bottom alignment applies only with
  // kDtSingleLine; otherwise the text starts at the top.
  if (flags & kDtCenter) align = Qt::AlignHCenter;
  else if (flags & kDtRight) align = Qt::AlignRight;
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) align |= Qt::AlignVCenter;
  else if ((flags & kDtSingleLine) && (flags & kDtBottom)) align |= Qt::AlignBottom;
  else align |= Qt::AlignTop;
  if (flags & kDtSingleLine) literal.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The caller's background mode is put back after drawing.
  const Qt::BGMode previous = painter.backgroundMode();
  painter.setBackgroundMode(Qt::TransparentMode);
  // No Qt::TextShowMnemonic: '&' is drawn as written. The rectangle is only a placement.
  painter.drawText(rect, align | Qt::TextDontClip, literal);
  painter.setBackgroundMode(previous);
}
