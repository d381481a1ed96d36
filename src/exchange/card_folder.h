#pragma once

#include <string>

#include "exchange/import_report.h"

namespace orbeck {

class BookFile;

// A folder of vCards, one card a file named by its UID ("orbeck-….vcf"): the form in which a
// sync tool carries an address book to a CardDAV server and back, and other address books
// read it.

// What an export to a folder changed in it.
struct FolderExport {
  int written = 0;  // files made or replaced
  int removed = 0;  // files of cards no record gives any more
};

// Writes records 1 to totalRecords of the book into the folder dir, each as UID.vcf holding its
// card as the .vcf export writes it (VCardWriter). A file that holds its card already is left
// alone, its bytes and time stamps too, and so is one whose card another program rewrote
// without changing what it holds of the record (VCardRecordReader::CardKeepsItsUid): a sync
// tool then sends nothing for it. The files named by ORBECK's UIDs that no record's card has
// any more are removed; every other file is left alone. A missing dir is created (its parent
// must exist). Each file is replaced whole, through a new file and a rename; the folder is
// synced once at the end. Fails (PlatformFailure) when a file cannot be written or removed.
FolderExport ExportCardFolder(const BookFile& book, int totalRecords, const std::string& dir);

// Appends to the open book after its record totalRecords the cards of every .vcf file in dir
// (any letter case), in the order of the files' names, except the cards that come back from
// ORBECK unchanged (VCardRecordReader::CardKeepsItsUid) and those whose record the book holds
// already (the card of another program, imported before). What a file held is reported in the
// messages, each starting with the file's path; a file that cannot be read or holds no card is
// reported and the import goes on with the next file (stop tells the first such problem), and so
// is a damaged card (leftOut counts them). A full book stops the import. The book is flushed at the end. A folder that
// cannot be listed is unreadableFile; a book that cannot be written fails (PlatformFailure).
ImportResult ImportCardFolder(const std::string& dir, BookFile& book, int totalRecords);

}  // namespace orbeck
