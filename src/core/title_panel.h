#pragma once

namespace orbeck {

class Platform;

// The full-screen title panel; returns after a key.
void ShowTitlePanel(Platform& platform);

}  // namespace orbeck
