#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/verb.h"

namespace orbeck {

// The verbs, in the order orbeck --help lists them.
extern const std::array<const Verb*, 4> kVerbs;

// The verbs' names, as the command line reads them.
std::vector<std::string_view> VerbNames();

// Runs the verb of that name (one of kVerbs) with the arguments after it; its exit status.
int RunVerb(std::string_view verb, const std::vector<std::string>& args, VerbStreams& streams);

}  // namespace orbeck
