#pragma once

namespace orbeck {

class Platform;
struct Program;

// "M - Export to ASCII file" and "N - Import from ASCII file".
void ExportAscii(Program& program, Platform& platform);
void ImportAscii(Program& program, Platform& platform);

}  // namespace orbeck
