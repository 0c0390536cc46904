// The single-line edit box's rule for line breaks: it never holds one. Of a text with line
// breaks that is pasted, dropped or set, only what comes before the first break goes in, as
// a single-line edit box of the windows' original platform does; what follows the break is
// dropped, not joined on.
//
//   edit->setValidator(new CSingleLineValidator(edit));            // any text
//   edit->setValidator(new CSingleLineValidator(edit, digitsOnly)); // then the inner rule
#pragma once

#include <QValidator>

// Removes from `text` the first line break (CR, LF, or a Unicode line or paragraph
// separator) and what follows it up to `cursor`, the end of the text just inserted, or to
// the end when the cursor stands before the break; repeats until no break is left. `cursor`
// moves to where the cut began. Returns whether anything was cut.
bool CutAtLineBreak(QString &text, int &cursor);

class CSingleLineValidator : public QValidator {
  Q_OBJECT

 public:
  // `inner`, when given, judges the text once its breaks are cut; it is owned by the caller
  // (normally parented to the same edit).
  explicit CSingleLineValidator(QObject *parent, const QValidator *inner = nullptr);
  State validate(QString &input, int &pos) const override;
  void fixup(QString &input) const override;

 private:
  const QValidator *m_inner;
};
