#pragma once

#include <string>
#include <vector>

namespace orbeck {

class Platform;

// Vertical menus with a coloured bar on the current item. row and col are counted from 0:
// item k (from 1) stands on screen row row + k, from column col + 1. hotkeyAttr 0 turns
// hotkeys off.
//
// LightBarMenu returns 1..count for the chosen item, 0 for Esc.
int LightBarMenu(Platform& platform, const std::vector<std::string>& items, int row, int col,
                 int normalAttr, int hotkeyAttr, int barAttr);

// PopupMenu draws a single-line box around the items first, wraps at the ends of the list, and
// returns 1..count, 0 for Esc, -1 for Left and -2 for Right.
int PopupMenu(Platform& platform, const std::vector<std::string>& items, int row, int col,
              int normalAttr, int hotkeyAttr, int barAttr);

}  // namespace orbeck
