#include "ui/edit_field.h"

#include "platform/platform.h"

namespace orbeck {

int EditField(Platform&, std::string_view, std::string&, int, int, int, int) { return 0; }
int EditMaskedField(Platform&, std::string_view, std::string&, std::string_view, int, int, int,
                    int) {
  return 0;
}

}  // namespace orbeck
