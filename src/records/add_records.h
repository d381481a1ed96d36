#pragma once

namespace orbeck {

class Platform;
struct Program;

// "A - Add a new record": appends records one form after another.
void AddRecords(Program& program, Platform& platform);

}  // namespace orbeck
