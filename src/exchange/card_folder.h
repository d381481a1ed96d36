#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/import_report.h"

namespace orbeck {

class BookFile;

// A folder of vCards, one card a file named by its UID ("orbeck-….vcf"): the form in which a
// sync tool carries an address book to a CardDAV server and back, and other address books
// read it.

// The file in which `orbeck sync` keeps what it knew of a folder at its last run: a folder
// that holds it is kept by sync, and export and import of the folder refuse it. A hidden name
// that no sync tool or address book takes for a card.
inline constexpr std::string_view kSyncStatusName = ".orbeck-sync.status";

// What an export to a folder changed in it.
struct FolderExport {
  int written = 0;  // files made or replaced
  int removed = 0;  // files of cards no record gives any more
  // The files left alone, each message naming the file and what was not done to it.
  std::vector<std::string> messages;
};

// Writes records 1 to totalRecords of the book into the folder dir, each as UID.vcf holding its
// card as the .vcf export writes it (VCardWriter). A file in the folder is ORBECK's own only
// when its content still gives the UID its name carries (VCardRecordReader::CardKeepsItsUid):
// - a file that holds its card already is left alone, its bytes and time stamps too, and so is
//   one whose card another program rewrote without changing what it holds of the record: a
//   sync tool then sends nothing for it;
// - ORBECK's own files whose card no record gives any more are removed;
// - a file under a record's card name that is not ORBECK's own (another program's, or one of
//   ORBECK's cards edited on the phone), a non-file under such a name, a file that cannot be
//   read, is left alone and reported in messages; every other file is left alone.
// The folder is opened and locked as LockedFolder does (a missing dir is created, its parent
// must exist; a folder another run holds, or whose path holds another user's link in a shared
// directory, is refused), and one that sync keeps (it holds kSyncStatusName) is refused. The
// cards are written as one FolderBatch: nothing is renamed or removed unless every new card
// is on disk. Fails (PlatformFailure naming the file or folder) when the folder cannot be
// opened, listed or written.
FolderExport ExportCardFolder(const BookFile& book, int totalRecords, const std::string& dir);

// Appends to the open book after its record totalRecords the cards of every .vcf file in dir
// (any letter case), in the order of the files' names (read once each, through the open
// folder, with one set of code-set converters for all), except the cards that come back from
// ORBECK unchanged (VCardRecordReader::CardKeepsItsUid) and those whose record the book holds
// already (the card of another program, imported before). What a file held is reported in the
// messages, each starting with the file's path; a file that cannot be read or holds no card is
// reported and the import goes on with the next file (stop tells the first such problem), and so
// is a damaged card (leftOut counts them). A full book stops the import. The book is flushed at
// the end. A folder that cannot be listed, or that another run holds, is unreadableFile; one
// that sync keeps is refusedFile; a book that cannot be written fails (PlatformFailure).
ImportResult ImportCardFolder(const std::string& dir, BookFile& book, int totalRecords);

}  // namespace orbeck
