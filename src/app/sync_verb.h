#pragma once

#include "app/verb.h"

namespace orbeck {

// orbeck sync: a book and a folder of vCards brought into step both ways, each side's changes
// since the last sync carried to the other.
extern const Verb kSyncVerb;

}  // namespace orbeck
