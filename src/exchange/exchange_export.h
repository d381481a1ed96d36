#pragma once

#include <functional>
#include <string>

#include "exchange/exchange_file.h"

namespace orbeck {

class BookFile;

// Writes records 1 to totalRecords of the book to fileName in the format (form is the field
// set of an .ASC file; a CSV file starts with its header). The file is written beside its
// target, flushed and renamed over it: an old file of that name stays whole until the new one
// is complete. progress, when given, is called with each record's number as it is written.
// Fails (PlatformFailure) when the file cannot be written.
void ExportExchangeFile(const BookFile& book, int totalRecords, const std::string& fileName,
                        ExchangeFormat format, ExchangeForm form,
                        const std::function<void(int)>& progress = {});

}  // namespace orbeck
