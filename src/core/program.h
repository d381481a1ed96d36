#pragma once

#include <string>
#include <string_view>

#include "core/address_record.h"
#include "core/book_file.h"

namespace orbeck {

// The values read once from ORBECK.CFG.
struct Configuration {
  std::string areaCode;
  std::string commDevice;
  std::string exportAllFields;
  // There was no ORBECK.CFG: the values are the defaults a verb works with (YES for
  // exportAllFields).
  bool defaults = false;
};

// The characters the entry fields take: digits, letters, the blank and punctuation.
inline constexpr std::string_view kAllowedChars =
    "1234567890abcdefghijklmnopqrstuvwxyz"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    " ()"
    " ,.<>;:[]{}-_=+*&^%$#@!/?\\";

// The program-wide state, owned by the main loop. Commands are functions of it and the
// platform; nothing is global.
struct Program {
  // Read at start-up (ReadConfiguration in core/configuration.h).
  Configuration config;

  // The open book.
  std::string bookFileName;
  BookFile book;
  int currentRecord = 0;  // 0 exactly when the book is empty
  int totalRecords = 0;
  AddressRecord recordBuffer;  // the current record, read afresh on every pass of the loop

  // Values single commands keep for the whole run.
  std::string searchFirstName;
  std::string searchLastName;
  std::string dialString;
  std::string dialAnswer;
  std::string asciiFileName;
};

// Opens (or creates) the book bookFileName and sets totalRecords, and currentRecord to 1, or to
// 0 when the book is empty. Throws BookUnavailable as BookFile::Open does.
void OpenBook(Program& program);

// After the book was opened or rewritten: totalRecords from the file, currentRecord on the first
// record, or 0 when the book is empty.
void CountRecords(Program& program);

}  // namespace orbeck
