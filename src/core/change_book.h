#pragma once

#include <string>

namespace orbeck {

class Platform;
struct Program;

// "O - Change address books".
void ChangeAddressBook(Program& program, Platform& platform);

// After a BookChanged failure (reason is its message): says that nothing was written, then
// opens the book again by its name, on its first record.
void ReopenChangedBook(Program& program, Platform& platform, const std::string& reason);

}  // namespace orbeck
