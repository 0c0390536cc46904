#include "audiometry/freq_opt_list.h"

#include "audiometry/band_test.h"

#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

class FreqOptItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const FreqOptItemColors colors = FreqOptItemColorsFor(index.row(), selected);
    p->save();
    p->fillRect(option.rect, Rgb(colors.background));
    p->setPen(Rgb(colors.text));
    p->drawText(option.rect.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    p->restore();
  }
};

}  // namespace

void UseFreqOptListDrawing(QComboBox *combo) {
  if (combo) combo->setItemDelegate(new FreqOptItemDelegate(combo));
}
