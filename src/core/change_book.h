#pragma once

namespace orbeck {

class Platform;
struct Program;

// "O - Change address books".
void ChangeAddressBook(Program& program, Platform& platform);

}  // namespace orbeck
