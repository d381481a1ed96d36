#include "ui/light_bar_menu.h"

#include "platform/platform.h"

namespace orbeck {

int LightBarMenu(Platform&, const std::vector<std::string>&, int, int, int, int, int) { return 0; }
int PopupMenu(Platform&, const std::vector<std::string>&, int, int, int, int, int) { return 0; }

}  // namespace orbeck
