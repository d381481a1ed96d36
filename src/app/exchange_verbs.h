#pragma once

#include <string>
#include <string_view>

#include "app/verb.h"

namespace orbeck {

// orbeck export: every record of a book to a file, a folder of vCards or standard output, in
// the format of the file's extension or --format.
extern const Verb kExportVerb;
// orbeck import: the records of such a file, folder or standard input appended to a book.
extern const Verb kImportVerb;

// The names of the exchange formats, each after prefix, for a help or a message:
// "asc, csv, tsv or vcf", or with prefix "." ".asc, .csv, .tsv or .vcf".
std::string FormatChoices(std::string_view prefix);

}  // namespace orbeck
