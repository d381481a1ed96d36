#pragma once

namespace orbeck {

// The console attribute of foreground fg on background bg. fg is not masked.
constexpr int ColorAttr(int fg, int bg) { return fg + 16 * (bg & 15); }

}  // namespace orbeck
