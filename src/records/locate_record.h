#pragma once

namespace orbeck {

class Platform;
struct Program;

// "E - Search for a record": by first and last name.
void LocateRecord(Program& program, Platform& platform);

}  // namespace orbeck
