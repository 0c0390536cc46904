// The owner drawing of the band option lists ("Disable", "Wide", "Normal", "Narrow"), shared
// by the 72-band window and the tinnitus seeker so that both lists look alike.
#pragma once

class QComboBox;

// Draws the list's items as the band options are drawn: "Disable" black and the others
// RGB(255, 50, 50) on white; selected, white on black or on RGB(255, 90, 50). The closed
// field shows the chosen option by the same rule, as selected while the list has the focus.
void UseFreqOptListDrawing(QComboBox *combo);
