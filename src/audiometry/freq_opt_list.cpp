#include "audiometry/freq_opt_list.h"

#include "audiometry/band_test.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// One item in `rect`: its background, and its text 5 pixels in and 1 down.
void DrawOption(QPainter &p, const QRect &rect, int option, bool selected, const QString &text) {
  const FreqOptItemColors colors = FreqOptItemColorsFor(option, selected);
  p.save();
  p.fillRect(rect, Rgb(colors.background));
  p.setPen(Rgb(colors.text));
  p.drawText(rect.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
  p.restore();
}

class FreqOptItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    DrawOption(*p, option.rect, index.row(), selected, index.data().toString());
  }
};

// Paints the closed field in place of the style's: the frame and the arrow as the style draws
// them, the field as an item. Without it the field shows the option in the style's black on
// white, unlike the same option in the open list.
class FreqOptFieldPainter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *combo = qobject_cast<QComboBox *>(watched);
    if (!combo || event->type() != QEvent::Paint) return false;
    QStylePainter p(combo);
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.subControls = QStyle::SC_All;
    if (combo->view() && combo->view()->isVisible()) opt.state |= QStyle::State_On;  // the list is open
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const int option = combo->currentIndex();
    if (option >= 0) {
      const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
      p.setFont(combo->font());
      DrawOption(p, field, option, combo->hasFocus(), combo->itemText(option));
    }
    return true;
  }
};

}  // namespace

void UseFreqOptListDrawing(QComboBox *combo) {
  if (!combo) return;
  combo->setItemDelegate(new FreqOptItemDelegate(combo));
  combo->installEventFilter(new FreqOptFieldPainter(combo));
}
