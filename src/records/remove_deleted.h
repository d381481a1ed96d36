#pragma once

namespace orbeck {

class Platform;
struct Program;

// "P - Remove deleted records".
void RemoveDeletedRecords(Program& program, Platform& platform);

}  // namespace orbeck
