#pragma once

#include "app/verb.h"

namespace orbeck {

// orbeck list: the records of a book on standard output, aligned on a terminal, CSV otherwise
// or with --csv, only those that every --field NAME=TEXT given matches.
extern const Verb kListVerb;

}  // namespace orbeck
