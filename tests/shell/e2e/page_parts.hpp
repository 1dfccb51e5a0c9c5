// The page's parts the end-to-end programs drive, by the classes the page gives them.
#pragma once

namespace sealdrop::e2e {

inline constexpr char kFilesButton[] = ".drop-zone, .file-btn";
inline constexpr char kFolderButton[] = ".form-section .ant-input-suffix .ant-btn";
inline constexpr char kPassword[] = ".form-section input[type=password]";
// By its placeholder, in either of the page's languages.
inline constexpr char kConfirmation[] =
    ".form-section input[placeholder=\"请再次输入密码\"], "
    ".form-section input[placeholder=\"Enter the password again\"]";
inline constexpr char kStrongSwitch[] = ".strong-switch button[role=switch]";
inline constexpr char kSubmit[] = ".submit-btn";
inline constexpr char kCancel[] = ".cancel-btn";
inline constexpr char kThemeToggle[] = ".titlebar-right .titlebar-btn:first-child";
// How many batches the page has seen to their end: it records each, so a wait on it
// cannot miss a batch that came and went between two polls.
inline constexpr char kFinishedBatches[] =
    "Number(document.querySelector('.bottom-section')?.dataset.finishedBatches ?? -1)";

}  // namespace sealdrop::e2e
