// The fixed ids of the launcher's controls; the window procedure tells controls apart by them alone.
#pragma once

namespace controlid {
inline constexpr int okButtonId = 101;
// "Cancel" of the folder question and "Exit" of the licence window: both leave the launcher.
inline constexpr int leaveButtonId = 102;
inline constexpr int browseButtonId = 103;
inline constexpr int folderEditId = 104;
// Header band, heading and description statics, and the licence text: drawn on white.
inline constexpr int onWhiteId = 105;
inline constexpr int acceptRadioId = 107;
inline constexpr int declineRadioId = 108;
inline constexpr int agreeButtonId = 109;
// Every other control.
inline constexpr int noId = 0;
}  // namespace controlid
