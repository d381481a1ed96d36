#pragma once

namespace orbeck {

class Platform;
struct Program;

// "I - Print general listings".
void PrintGeneralListings(Program& program, Platform& platform);

}  // namespace orbeck
