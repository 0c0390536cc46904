/*
 * Keeps a text box to one line. CutAtLineBreak removes each line break together with the text that
 * came with it. CSingleLineValidator runs that cut before handing the text to an optional inner
 * validator.
 */
#include "platform/single_line.h"

#include <algorithm>

namespace {
bool IsLineBreak(QChar c) {
  return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}
}  // namespace

bool CutAtLineBreak(QString &text, int &cursor) {
  bool cut = false;
  for (;;) {
    const auto it = std::find_if(text.cbegin(), text.cend(), IsLineBreak);
    if (it == text.cend()) return cut;
    const int first = static_cast<int>(it - text.cbegin());
    // The box held no break before: this one came with the text that ends at the cursor.
    const int end = cursor > first ? std::min(cursor, static_cast<int>(text.size())) : static_cast<int>(text.size());
    text.remove(first, end - first);
    cursor = first;
    cut = true;
  }
}

CSingleLineValidator::CSingleLineValidator(QObject *parent, const QValidator *inner)
    : QValidator(parent), m_inner(inner) {}

QValidator::State CSingleLineValidator::validate(QString &input, int &pos) const {
  CutAtLineBreak(input, pos);
  // Without an inner validator, any text left on one line is Acceptable.
  return m_inner ? m_inner->validate(input, pos) : Acceptable;
}

void CSingleLineValidator::fixup(QString &input) const {
  if (m_inner) m_inner->fixup(input);
}
