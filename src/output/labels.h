#pragma once

namespace orbeck {

class Platform;
struct Program;

// "J - Print mailing labels".
void PrintMailingLabels(Program& program, Platform& platform);

}  // namespace orbeck
