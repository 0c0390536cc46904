#include "reports/preview2_print.h"

#include "shared/globals.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

using C = CPREVIEW2_PRINT;

// 485 x 537 dialog units at the 8-point font: 728 x 873 client pixels, the page the report
// is drawn on.
const DialogTemplate kPreviewTemplate = {
    166,
    QString(),
    {8, QStringLiteral("MS Shell Dlg")},
    485,
    537,
    kDsNone,
    {
        {C::IDC_BTN_PRINT, ControlKind::PushButton, "PRINT", 65, 0, 69, 15},
        {C::IDC_COMBO_PRINTER, ControlKind::ComboDropDown, "", 190, 0, 226, 30, kSort},
        {C::IDC_EDIT_LEFT, ControlKind::Edit, "", 26, 304, 98, 68, kMultiline | kBorder},
        {C::IDC_EDIT_RIGHT, ControlKind::Edit, "", 123, 304, 97, 68, kMultiline | kBorder},
        {C::IDC_EDIT_GENERAL, ControlKind::Edit, "", 234, 267, 226, 105, kMultiline | kBorder},
    }};

constexpr int kCommentEdits[] = {C::IDC_EDIT_GENERAL, C::IDC_EDIT_LEFT, C::IDC_EDIT_RIGHT};

}  // namespace

CPREVIEW2_PRINT::CPREVIEW2_PRINT(QWidget *parent) : CDialogBase(kPreviewTemplate, parent) {
  SwallowEscape(true);
  OnClicked(IDC_BTN_PRINT, [this] { OnBnClickedPrint(); });
}

CPREVIEW2_PRINT::~CPREVIEW2_PRINT() = default;

bool CPREVIEW2_PRINT::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  FillPrinterList(Combo(IDC_COMBO_PRINTER));
  const bool band72 = g_bPrint72Band == 1;
  for (int id : kCommentEdits) {
    ShowItem(id, !band72);
    if (!band72) SetItemFont(id, PlatformFont(QStringLiteral("Arial MS"), 16, 0));
  }
  return true;
}

ReportComments CPREVIEW2_PRINT::Comments() const {
  ReportComments c;
  if (QPlainTextEdit *e = MultiEdit(IDC_EDIT_LEFT)) c.left = e->toPlainText();
  if (QPlainTextEdit *e = MultiEdit(IDC_EDIT_RIGHT)) c.right = e->toPlainText();
  if (QPlainTextEdit *e = MultiEdit(IDC_EDIT_GENERAL)) c.general = e->toPlainText();
  return c;
}

bool CPREVIEW2_PRINT::PreTranslateKey(QKeyEvent *event) {
  const int key = event->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (event->type() != QEvent::KeyPress || g_bPrint72Band == 1) return true;
  // A line break goes at the end of the focused comment, wherever its caret was; the key
  // never reaches a button, so the report never closes on Enter.
  QWidget *focused = focusWidget();  // the window's focus child, active or not
  for (int id : kCommentEdits) {
    QPlainTextEdit *edit = MultiEdit(id);
    if (!edit || !focused || !(edit == focused || edit->isAncestorOf(focused))) continue;
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    cursor.insertText(QStringLiteral("\n"));
    edit->setTextCursor(cursor);
    break;
  }
  return true;
}

void CPREVIEW2_PRINT::paintEvent(QPaintEvent *) {
  QPainter p(this);
  g_reportPaintCache = ComputeReportPaintCache();
  PaintReportScreen(p, g_reportPaintCache);
}

void CPREVIEW2_PRINT::OnBnClickedPrint() {
  const ReportComments comments = Comments();
  // The page's values come from the hand-over itself, never from whatever the screen last
  // painted (which may be stale, or nothing at all).
  const ReportPaintCache cache = ComputeReportPaintCache();
  m_lastPrint = RunPrintJob(this, Combo(IDC_COMBO_PRINTER),
                            [&](QPainter &p) { PaintReportPage(p, cache, comments); });
  // Only a printed page closes the report; after a failure the typed comments stay.
  if (m_lastPrint == PrintOutcome::Printed) EndDialog(IDOK);
}
