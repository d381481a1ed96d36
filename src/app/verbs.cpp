/*
 * Finds a verb by its exact name in one table and runs it; an unknown name gives a message and
 * status 2.
 */
#include "app/verbs.h"

#include "app/exchange_verbs.h"
#include "app/list_verb.h"
#include "app/sync_verb.h"

namespace orbeck {

// Holds addresses because the verbs are defined in other source files, where their values can't be
// read at compile time.
constexpr std::array<const Verb*, 4> kVerbs = {&kListVerb, &kExportVerb, &kImportVerb,
                                               &kSyncVerb};

std::vector<std::string_view> VerbNames() {
  std::vector<std::string_view> names;
  for (const Verb* verb : kVerbs) names.push_back(verb->name);
  return names;
}

int RunVerb(std::string_view verb, const std::vector<std::string>& args, VerbStreams& streams) {
  for (const Verb* row : kVerbs) {
    if (row->name == verb) return row->run(args, streams);
  }
  streams.err << "orbeck: no verb '" << Shown(streams, verb) << "'\n";
  return 2;
}

}  // namespace orbeck
