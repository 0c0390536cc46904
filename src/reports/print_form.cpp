/*
 * Runs the modeless comparison form. The constructor wires the controls to their handlers.
 * OnInitDialog fills the printer list, clears the loaded data and starts a one-second timer that
 * follows the device edition. Loading a file fills the main result, or the compare set once
 * Compare is checked, and the handlers repaint; paintEvent draws the whole picture from m_data
 * alone. Printing first syncs the edition, then hands a copy of m_data to RunPrintJob. Closing or
 * destroying the window clears g_bGraphViewCreated.
 */
#include "reports/print_form.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>

#include "platform/textfile.h"
#include "reports/print_job.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "shared/globals.h"

using namespace PrintFormIds;

namespace {

// Compare and the octave combo start hidden. Loading a main result shows Compare, and loading an
// analysis file shows the octave combo as well.
const DialogTemplate kPrintFormTemplate = {
    149, "", {8, "MS Shell Dlg"}, 495, 427, kDsNone,
    {
        {kPrint, ControlKind::DefPushButton, "Print", 7, 1, 66, 16},
        {kPrinterCombo, ControlKind::ComboDropDown, "", 84, 3, 191, 30, kSort},
        {kCompare, ControlKind::CheckBox, "Compare", 286, 4, 56, 10, kHidden | kRight},
        {kLoadFile, ControlKind::DefPushButton, "Load file", 353, 1, 66, 16},
        {kOctave, ControlKind::ComboDropList, "", 430, 3, 56, 76, kHidden,
         {"1 OCTAVE", "2 OCTAVE", "3 OCTAVE", "4 OCTAVE", "5 OCTAVE", "6 OCTAVE"}},
    }};

// Label and pattern pairs separated by '|', for diagnosis files and measure files.
const QString kLoadFilter = QStringLiteral("Diagnosis file(*.dgs)|*.dgs|Measure files(*.txt)|*.txt||");
constexpr int kTimerDeviceEdition = 1;

}  // namespace

CPRINT_FORM::CPRINT_FORM(QWidget *parent) : CDialogBase(kPrintFormTemplate, parent) {
  // Neither Enter nor Escape closes the form.
  SwallowEnter(true);
  SwallowEscape(true);
  OnClicked(kLoadFile, [this] { OnBnClickedLoadFile(); });
  OnClicked(kCompare, [this] { OnBnClickedCompare(); });
  OnNotify(kOctave, Notify::SelChange, [this] { OnCbnSelchangeOctave(); });
  OnClicked(kPrint, [this] { OnBnClickedPrint(); });
  // A white background with autofill, so the client area outside the picture is white too.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
}

bool CPRINT_FORM::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  // The Compare box sits right of its text.
  if (QWidget *check = GetDlgItem(kCompare)) check->setLayoutDirection(Qt::RightToLeft);
  FillPrinterList(Combo(kPrinterCombo));
  // The reset must come before the edition is stored, because it replaces m_data with a default.
  ResetLoadedData();
  m_data.deviceEdition = g_nDeviceEdition;
  // The form is modeless: a device may connect while it is open.
  SetTimer(kTimerDeviceEdition, 1000);
  return true;
}

void CPRINT_FORM::OnTimer(int id) {
  if (id == kTimerDeviceEdition) FollowDeviceEdition();
}

void CPRINT_FORM::FollowDeviceEdition() {
  // A device that answers has set the process's edition; a lost one has reset it, and the
  // results on screen keep the classes of the device they were shown with.
  if (!g_bDeviceSeen || g_nDeviceEdition == m_data.deviceEdition) return;
  m_data.deviceEdition = g_nDeviceEdition;
  update();
}

void CPRINT_FORM::ResetLoadedData() {
  // Back to a freshly opened state: default data, the first octave, and Compare unchecked and
  // hidden along with the octave combo.
  m_data = CompareFormData{};
  ComboSetCurSel(kOctave, 0);
  ShowItem(kOctave, false);
  CheckDlgButton(kCompare, false);
  ShowItem(kCompare, false);
  update();
}

void CPRINT_FORM::OnBnClickedLoadFile() {
  const QString path = PlatformGetOpenFileName(this, QStringLiteral("file Open"), QString(), kLoadFilter);
  if (path.isEmpty()) return;
  LoadedResultSet set;
  const CompareLoadResult r = LoadResultFile(path, &set);
  // A file that cannot be opened leaves the data as it was and shows the reason.
  if (r.status == CompareLoadStatus::CannotOpen) {
    PlatformMessageBox(this, QStringLiteral("The file could not be opened.\r\n") + r.detail, kFileErrorCaption,
                       MbButtons::Ok, MbIcon::Error);
    update();
    return;
  }
  if (r.status == CompareLoadStatus::NotSupported) {
    PlatformMessageBox(this, RefusalWithReason(kNotSupportedMessage, r.detail), kNotSupportedCaption);
    return;
  }
  // Declining the missing-values prompt also leaves the data untouched.
  if (!ConfirmMissingValues(this, path, r.missing)) return;
  // In compare mode the file only replaces the compare set. Otherwise it replaces the main result,
  // and an analysis file resets the octave to its first entry.
  if (m_data.compareMode) {
    m_data.compare = set;
  } else {
    m_data.result = set;
    const bool analysis = set.kind == LoadedResultSet::kAnalysis;
    if (analysis) {
      m_data.octave = 0;
      ComboSetCurSel(kOctave, 0);
    }
    ShowItem(kOctave, analysis);
    ShowItem(kCompare, true);
  }
  m_data.loaded = true;
  update();
  // Rows the table and the charts leave out are named, so that a "-" is never a mystery.
  if (!r.unusedRows.isEmpty())
    PlatformMessageBox(this, r.unusedRows.join(QStringLiteral("\r\n")), kRowsNotUsedCaption, MbButtons::Ok,
                       MbIcon::Warning);
}

void CPRINT_FORM::OnBnClickedCompare() {
  // Checking only arms compare mode for the next load; nothing is redrawn.
  if (IsDlgButtonChecked(kCompare)) {
    m_data.compareMode = true;
    return;
  }
  m_data.compareMode = false;
  // Unchecking drops the compare set: its kind becomes none and its texts "-".
  m_data.compare.kind = LoadedResultSet::kNone;
  m_data.compare.name = m_data.compare.date = m_data.compare.transducerText = QStringLiteral("-");
  update();
}

void CPRINT_FORM::OnCbnSelchangeOctave() {
  const int sel = ComboGetCurSel(kOctave);
  // A selection outside 0 to kFormOctaves-1, such as -1, keeps the previous octave.
  if (sel >= 0 && sel < kFormOctaves) m_data.octave = sel;
  update();
}

void CPRINT_FORM::OnBnClickedPrint() {
  // The edition is brought up to date first, so the page uses the current device's classes; the
  // page is drawn from this copy.
  FollowDeviceEdition();
  const CompareFormData data = m_data;
  RunPrintJob(this, Combo(kPrinterCombo), [&data](QPainter &p) { DrawComparePage(p, data); });
}

QImage CPRINT_FORM::RenderPicture() const {
  // An image the size of the compare picture, placed by paintEvent at kComparePictureShownAtY.
  QImage img(kComparePictureWidth, kComparePictureHeight, QImage::Format_RGB32);
  QPainter p(&img);
  DrawComparePicture(p, m_data);
  return img;
}

void CPRINT_FORM::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, kComparePictureShownAtY, RenderPicture());
}

void CPRINT_FORM::OnClose() {
  // The flag is cleared on both the close and the destroy path.
  g_bGraphViewCreated = 0;
  DestroyWindow();
}

void CPRINT_FORM::OnDestroy() { g_bGraphViewCreated = 0; }
