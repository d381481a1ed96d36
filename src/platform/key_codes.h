#pragma once

// Key codes as ReadKey returns them: the character code (1-255) of an ordinary key, or minus
// the PC scan code of an extended key.
namespace orbeck::key {

inline constexpr int kCtrlA = 1;
inline constexpr int kCtrlG = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;  // line feed
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kCtrlBackspace = 127;

inline constexpr int kShiftTab = -15;
inline constexpr int kF1 = -59;  // F1..F10 are -59..-68
inline constexpr int kHome = -71;
inline constexpr int kUp = -72;
inline constexpr int kPgUp = -73;
inline constexpr int kLeft = -75;
inline constexpr int kRight = -77;
inline constexpr int kEnd = -79;
inline constexpr int kDown = -80;
inline constexpr int kPgDn = -81;
inline constexpr int kIns = -82;
inline constexpr int kDel = -83;
inline constexpr int kShiftF1 = -84;  // Shift+F1..F10 are -84..-93
inline constexpr int kCtrlF1 = -94;   // Ctrl+F1..F10 are -94..-103
inline constexpr int kAltF1 = -104;   // Alt+F1..F10 are -104..-113
inline constexpr int kCtrlEnd = -117;
inline constexpr int kCtrlHome = -119;

}  // namespace orbeck::key
