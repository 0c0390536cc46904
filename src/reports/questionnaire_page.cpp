#include "reports/questionnaire_page.h"

#include <QPainter>

#include "reports/page_fit.h"
#include "reports/print_job.h"

namespace {

// One printed line: the question text in [qx0, qx1), the slot it reports (-1 none), the
// answer mark's x range (markX0 < 0: no mark) and where the note starts. Word lines print
// their note always.
struct PrintLine {
  const char *question;
  int qx0, qx1;
  int slot;
  int markX0, markX1;
  int noteX;
  bool alwaysNote;
};

constexpr PrintLine kLines[26] = {
    {"1-1. 다음과 같은 질병으로 진단을 받았습니까?", 50, 2500, -1, -1, -1, -1, false},
    {"- 신장", 1000, 1500, 0, 1700, 2100, 2100, false},
    {"- 간", 1000, 1500, 1, 1700, 2100, 2100, false},
    {"- 척추", 1000, 1500, 2, 1700, 2100, 2100, false},
    {"1-2. 귀 건강 이상으로 외이에 염증 증상이 있십니까?", 50, 2800, 3, 2400, 2800, 2800, false},
    {"1-3. 고막이상 진단을 받았습니까?", 50, 2000, 4, 2200, 2600, 2600, false},
    {"1-4. 중이염 진단을 받았습니까?", 50, 2000, 5, 2200, 2600, 2600, false},
    {"2-1. 어지러움 증상이 있습니까?", 50, 2000, 9, 2200, 2600, 2600, false},
    {"2-2. 이석증 진단을 진단을 받았습니까?", 50, 2200, 10, 2200, 2600, 2600, false},
    {"2-3. 전정신경염 진단을 받았습니까?", 50, 2000, 11, 2200, 2600, 2600, false},
    {"2-4. 메니에르병 진단을 받았습니까?", 50, 2000, 12, 2200, 2600, 2600, false},
    {"2-5. 돌발성 난청증상이 있습니까?", 50, 2000, 13, 2200, 2600, 2600, false},
    {"2-6. 메니에르병 진단을 받았습니까?", 50, 2000, 14, 2200, 2600, 2600, false},
    {"3-1. 소리를 크게 이야기 하여야만 대화가 가능합니까?", 50, 2800, 18, 2400, 2800, 2800, false},
    {"3-2. 작은소리로 하면 알아 듣지 못하고, 큰소리로 하면 소리가 크게 들려 불편하다.", 50, 4000, 19, 3600, 4000,
     4000, false},
    {"3-3. 말을 천천히 해도 인지하기가 어렵다.", 50, 2500, 20, 2200, 2600, 2600, false},
    {"3-4. 말을 빨리 하면 단어연결이 안되어, 인지하기가 어렵습니다.", 50, 3400, 21, 2800, 3200, 3200, false},
    {"3-5. 소음이 있는 장소에서 대화를 할 때, 의사소통이 어렵습니다.", 50, 3400, 22, 2800, 3200, 3200, false},
    {"4-1. 단순 어음청력검사", 50, 1500, -1, -1, -1, -1, false},
    {"- 살~", 1000, 1500, 27, -1, -1, 1700, true},
    {"- 일~ 이", 1000, 1500, 28, -1, -1, 1700, true},
    {"- 길~", 1000, 1500, 29, -1, -1, 1700, true},
    {"- 졸~", 1000, 1500, 30, -1, -1, 1700, true},
    {"4-2. 이명이 있습니까?", 50, 1500, 31, 1700, 2100, 2100, false},
    {"4-3. 이명을 소리로 표현하면 어떤 소리입니까?", 50, 2500, 32, 2200, 2600, 2600, false},
    {"4-4. 이명이 발생되는 시간대는 언제입니까?", 50, 2500, 33, 2200, 2600, 2600, false},
};

constexpr int kPageRight = 4700;
constexpr int kFirstLineY = 1215;
constexpr int kLineHeight = 200;

void Text(QPainter &p, int l, int t, int r, int b, unsigned flags, const QString &s) {
  DrawPageText(p, QRect(l, t, r - l, b - t), flags, s);
}

// What the operator typed: all of it on the paper, wrapped or smaller where it is too long
// for its box.
void TypedText(QPainter &p, int l, int t, int r, int b, unsigned flags, const QString &s) {
  DrawFittedPageText(p, QRect(l, t, r - l, b - t), flags, s);
}

}  // namespace

void DrawQuestionnairePage(QPainter &p, const QuestionnaireAnswers &answers, const QuestionnaireHeader &header) {
  p.save();
  p.setBackgroundMode(Qt::TransparentMode);
  // 1. Header box.
  p.setPen(QPen(Qt::black, 15, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(50, 500, 4700, 500);
  p.drawLine(50, 900, 4700, 900);
  p.drawLine(50, 500, 50, 900);
  p.drawLine(4700, 500, 4700, 900);
  p.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(50, 700, 4700, 700);
  for (int x : {850, 2300, 3100}) p.drawLine(x, 500, x, 900);
  p.setPen(Qt::black);

  // 2. Title (no single-line flag: the text sits at the top of its rectangle).
  const QString gothic = QStringLiteral("맑은 고딕");
  p.setFont(PrintPointFont(1200, gothic));
  Text(p, 50, 200, 4700, 500, kDtCenter | kDtVCenter, QStringLiteral("◆ 청력 측정 사전 문진표 ◆"));

  // 3. Header cells.
  p.setFont(PrintPointFont(700, gothic));
  const QString printed = QStringLiteral("%1/%2/%3")
                              .arg(header.printed.day(), 2, 10, QLatin1Char('0'))
                              .arg(header.printed.month(), 2, 10, QLatin1Char('0'))
                              .arg(header.printed.year(), 4, 10, QLatin1Char('0'));
  const struct { int l, t, r, b; QString text; } cells[] = {
      {50, 550, 850, 700, QStringLiteral("성명")},
      {850, 550, 2300, 700, header.name},
      {2300, 550, 3100, 700, QStringLiteral("생년월일")},
      {3100, 550, 4700, 700, header.birth},
      {50, 750, 850, 900, QStringLiteral("성별")},
      {850, 750, 2300, 900, header.sex},
      {2300, 750, 3100, 900, QStringLiteral("문진표 작성일")},
      {3100, 750, 4700, 900, printed},
  };
  // Centred from the top of their cells; kept clear of the box's lines, which a text as
  // wide or as tall as its cell would touch.
  for (const auto &c : cells) TypedText(p, c.l + 20, c.t, c.r - 20, c.b - 10, kDtCenter | kDtVCenter, c.text);

  // 4. Question lines: the questions in the header font, then marks and notes in the
  // headline font.
  for (int i = 0; i < 26; ++i) {
    const PrintLine &line = kLines[i];
    const int top = kFirstLineY + kLineHeight * i;
    Text(p, line.qx0, top, line.qx1, top + kLineHeight, kDtVCenter, QString::fromUtf8(line.question));
  }
  p.setFont(PrintPointFont(700, QStringLiteral("휴먼둥근헤드라인")));
  for (int i = 0; i < 26; ++i) {
    const PrintLine &line = kLines[i];
    if (line.slot < 0) continue;
    const int top = kFirstLineY + kLineHeight * i;
    const bool yes = answers.answer[static_cast<size_t>(line.slot)] == kQtYes;
    if (line.markX0 >= 0)
      Text(p, line.markX0, top, line.markX1, top + kLineHeight, kDtVCenter,
           yes ? QStringLiteral("(예)") : QStringLiteral("(아니요)"));
    if (line.alwaysNote || yes)
      TypedText(p, line.noteX, top, kPageRight, top + kLineHeight, kDtVCenter,
                answers.note[static_cast<size_t>(line.slot)]);
  }

  // 5. Consent: the last page cannot be reached without it.
  Text(p, 50, 6715, 4700, 6915, kDtVCenter, QStringLiteral("* 개인정보제공 및 활용 동의   : (동의함)"));
  p.restore();
}
