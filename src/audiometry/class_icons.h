// The lamp icons of the octave check's answer classes, as the check windows show them.
#pragma once

#include <QPixmap>
#include <cstdint>

// The 16 x 16 lamp of a CommentClass code (grey for none and for codes above 5).
QPixmap CommentClassIcon(uint8_t code);
