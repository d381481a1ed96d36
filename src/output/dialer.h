#pragma once

namespace orbeck {

class Platform;
struct Program;

// "K - Dial phone number 1" (which 1) and "L - Dial phone number 2" (which 2).
void DialPhoneNumber(Program& program, Platform& platform, int which);

}  // namespace orbeck
