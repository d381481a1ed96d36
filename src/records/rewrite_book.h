#pragma once

#include <functional>
#include <string_view>

namespace orbeck {

class Platform;

// Runs rewrite, work that writes the open book anew through a BookRewrite, and returns whether
// it went through. When the new book cannot be written beside the old one (a directory ORBECK
// may not write to, a full disk), the old book is whole and stays open, so the program goes on:
// the work area is cleared and shows heading with the reason, and the result is false. A
// BookChanged passes on: the book itself is not what it was, and the main loop opens it again.
bool RewriteBook(Platform& platform, std::string_view heading,
                 const std::function<void()>& rewrite);

}  // namespace orbeck
