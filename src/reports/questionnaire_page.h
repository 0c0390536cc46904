// The questionnaire's answers and its printed page, without the window: 36 slots
// (slot = page * 9 + row) of an answer code and a note, and the one-page printout of the
// filled-in questionnaire in 600-dpi printer pixels.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;

constexpr int kQtPages = 4;
constexpr int kQtRowsPerPage = 9;  // rows 0..7 have controls, row 8 none
constexpr int kQtSlots = kQtPages * kQtRowsPerPage;
constexpr int QtSlot(int page, int row) { return page * kQtRowsPerPage + row; }

enum QtAnswer : uint8_t { kQtNo = 0, kQtMiddle = 1, kQtYes = 2 };

struct QuestionnaireAnswers {
  std::array<uint8_t, kQtSlots> answer{};  // kQtNo / kQtMiddle / kQtYes
  std::array<QString, kQtSlots> note;      // free text; page 3 rows 0..3: the word answers
};

// Who and when, as the page header shows them.
struct QuestionnaireHeader {
  QString name;
  QString birth;
  QString sex;
  QDate printed;  // the local date of printing
};

// Draws the printed questionnaire: title, header box, 26 numbered lines with the answer mark
// "(예)" / "(아니요)" and, for a Yes, the note; the four word answers; the consent line.
// Names and notes are drawn literally.
void DrawQuestionnairePage(QPainter &p, const QuestionnaireAnswers &answers, const QuestionnaireHeader &header);
