// Dialog templates: the layout of a window as data (title, font, size and controls in
// dialog units), from which CDialogBase builds the window's controls at every opening.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/dialog_ids.h"

enum class ControlKind {
  PushButton,
  DefPushButton,  // the button that Enter presses
  CheckBox,       // automatic check box
  RadioButton,    // automatic radio button; exclusive within its group (see kGroup)
  GroupBox,       // frame; its title sits on the top edge, the top line runs through the title
  StaticText,     // label; kCenter / kRight align it; words wrap within its rectangle
  Picture,        // label for a bitmap (SetItemPixmap) or an empty placeholder
  Edit,           // one line, or several with kMultiline
  ComboDropList,  // combo box, choose from the list only
  ComboDropDown,  // combo box with an editable field
  Slider,         // QSlider unless CreateControl substitutes another QAbstractSlider
  MonthCalendar,
  Link,           // label whose text may hold <a href="...">...</a>; a click notifies LinkClick
  Custom,         // owner-drawn button: a QPushButton unless CreateControl substitutes one
};

// Control style bits. Controls are visible, enabled and (for kinds that take the focus)
// tab stops unless told otherwise.
enum ControlStyle : uint32_t {
  kNoStyle = 0,
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kGroup = 1u << 2,       // starts a new group (radio buttons are exclusive per group)
  kNoTabStop = 1u << 4,   // takes the focus only by mouse or by code
  kMultiline = 1u << 5,   // edit with several lines; buttons take "\r\n" in any case
  kNumber = 1u << 7,      // edit accepting digits only
  kCenter = 1u << 8,
  kRight = 1u << 9,
  kVertical = 1u << 10,   // slider; position 0 is at the top
  kSort = 1u << 11,       // combo boxes keep their entries sorted
  kBorder = 1u << 12,     // sunken frame around labels and pictures
};

struct ControlTemplate {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::StaticText;
  QString text;                // "\r\n" and "\n" both break lines
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; a combo's cy is its dropped list
  uint32_t style = kNoStyle;
  QStringList items = {};      // initial entries of combo boxes
};

// 9-point templates map 1 unit to 1.75 pixels both ways; 8-point (and smaller) templates
// to 1.5 pixels across and 1.625 down. The face is taken when the system has it.
struct DialogFont {
  int pointSize = 9;
  QString face = QStringLiteral("MS Shell Dlg");
};

enum DialogStyle : uint32_t {
  kDsNone = 0,
  kDsNoCaption = 1u << 0,    // pop-up without title bar
  kDsNoCloseBox = 1u << 1,   // title bar without the closing box
  kDsMinimizeBox = 1u << 2,
  kDsAppWindow = 1u << 3,    // own entry in the task bar (the main window)
};

struct DialogTemplate {
  int id = 0;
  QString title;
  DialogFont font;
  int cx = 0, cy = 0;        // client size in dialog units
  uint32_t style = kDsNone;
  std::vector<ControlTemplate> controls;
};

// Dialog units to client pixels. Each edge is mapped and rounded on its own (half away from
// zero), so controls that touch in units touch in pixels.
QRect MapDialogRect(const QRect &unitsRect, const DialogFont &font);
QSize MapDialogSize(int cx, int cy, const DialogFont &font);
