#pragma once

#include <string_view>

namespace orbeck {

class Platform;
struct Program;

// "J - Print mailing labels".
void PrintMailingLabels(Program& program, Platform& platform);

// Prints one six-line label for each record the filter selects (output/print_menu.h): name,
// street, city line, three empty lines. No heading, no page eject.
void PrintLabels(const Program& program, Platform& platform, std::string_view categoryFilter);

}  // namespace orbeck
