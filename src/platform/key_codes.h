#pragma once

// Key codes as ReadKey returns them: the character code (1-255) of an ordinary key, or minus
// the PC scan code of an extended key.
namespace orbeck::key {

inline constexpr int kCtrlA = 1;
inline constexpr int kCtrlG = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;  // line feed
inline constexpr int kCtrlL = 12;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kCtrlBackspace = 127;

inline constexpr int kCtrlAt = -3;  // Ctrl+@ (Ctrl+2)
inline constexpr int kAltBackspace = -14;
inline constexpr int kShiftTab = -15;
inline constexpr int kAltEnter = -28;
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
inline constexpr int kCtrlLeft = -115;
inline constexpr int kCtrlRight = -116;
inline constexpr int kCtrlEnd = -117;
inline constexpr int kCtrlPgDn = -118;
inline constexpr int kCtrlHome = -119;
inline constexpr int kCtrlPgUp = -132;

// The enhanced keyboard's keys and combinations.
inline constexpr int kF11 = -133;
inline constexpr int kF12 = -134;
inline constexpr int kShiftF11 = -135;
inline constexpr int kShiftF12 = -136;
inline constexpr int kCtrlF11 = -137;
inline constexpr int kCtrlF12 = -138;
inline constexpr int kAltF11 = -139;
inline constexpr int kAltF12 = -140;
inline constexpr int kCtrlUp = -141;
inline constexpr int kCtrlDown = -145;
inline constexpr int kCtrlIns = -146;
inline constexpr int kCtrlDel = -147;
inline constexpr int kCtrlTab = -148;
inline constexpr int kAltHome = -151;
inline constexpr int kAltUp = -152;
inline constexpr int kAltPgUp = -153;
inline constexpr int kAltLeft = -155;
inline constexpr int kAltRight = -157;
inline constexpr int kAltEnd = -159;
inline constexpr int kAltDown = -160;
inline constexpr int kAltPgDn = -161;
inline constexpr int kAltIns = -162;
inline constexpr int kAltDel = -163;
inline constexpr int kAltTab = -165;

// F1..F10 (n = 1..10) alone and with Shift, Ctrl or Alt.
constexpr int F(int n) { return kF1 - (n - 1); }
constexpr int ShiftF(int n) { return kShiftF1 - (n - 1); }
constexpr int CtrlF(int n) { return kCtrlF1 - (n - 1); }
constexpr int AltF(int n) { return kAltF1 - (n - 1); }

}  // namespace orbeck::key
