#pragma once

namespace orbeck {

class Platform;
struct Program;

// "B - Edit current record".
void EditCurrentRecord(Program& program, Platform& platform);

}  // namespace orbeck
