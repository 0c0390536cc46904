// What the fitting window and both hearing-manager screens do as they close: the device
// goes back to the audiometer's mode and replies, and the main window gets its buttons back.
#pragma once

// Device mode 2, 6-byte replies checked with the default seed, the mode unconfirmed, the
// query written twice 20 ms apart (the device leaves its fitting mode on it), and the main
// window told that its test window has closed.
void ReturnDeviceToAudiometerMode();
