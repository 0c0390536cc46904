/*
 * Loads the lamp image of a CommentClass code from the resources. NormalizeCommentClass picks
 * which of the six file names is used.
 */
#include "audiometry/class_icons.h"

#include "results/band_tables.h"

#include <QString>

QPixmap CommentClassIcon(uint8_t code) {
  static const char *const kFiles[kCommentClassCount] = {"lamp_grey", "lamp_green", "lamp_blue",
                                                         "lamp_purple", "lamp_red", "lamp_magenta"};
  return QPixmap(QStringLiteral(":/icons/%1.png").arg(QLatin1String(kFiles[NormalizeCommentClass(code)])));
}
