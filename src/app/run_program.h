#pragma once

#include <string>
#include <vector>

namespace orbeck {

class Platform;

// The whole program on a platform: start-up, title panel, main screen, main loop. args are the
// command-line arguments after the program's name. Returns the exit status of a quit, 0. A
// ConfigurationError propagates after the fatal error screen is drawn; platform failures and
// termination signals propagate as they are.
int RunProgram(Platform& platform, const std::vector<std::string>& args);

}  // namespace orbeck
