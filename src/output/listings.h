#pragma once

#include <string_view>

namespace orbeck {

class Platform;
struct Program;

// "I - Print general listings".
void PrintGeneralListings(Program& program, Platform& platform);

// Prints the listing of the records the filter selects (output/print_menu.h): per record
// line A (name, address, city, state, zip), line B (phones, comments) and an empty line, and
// three more empty lines after every 30th record. No heading, no page eject.
void PrintListing(const Program& program, Platform& platform, std::string_view categoryFilter);

}  // namespace orbeck
