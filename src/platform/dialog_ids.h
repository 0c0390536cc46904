// End codes of dialogs and answers of message boxes. The windows compare end codes and
// answers by these numbers, so they stay fixed.
#pragma once

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Id of template controls that nobody addresses (labels, frames).
constexpr int IDC_STATIC = -1;
