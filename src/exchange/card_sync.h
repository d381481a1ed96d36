#pragma once

#include <string>
#include <vector>

namespace orbeck {

class BookFile;

// A book and a folder of vCards (one card a file, as a CardDAV sync tool keeps it) brought into
// step both ways: what each side added, changed and deleted since the last sync goes to the
// other, in place, and no contact is copied twice.
//
// What the last sync left is kept in the folder's status file (sync_status.h): for each record
// and its card, the card's file name, UID and fingerprint, and the record's place and bytes.
// From it a run tells:
// - a card's change by its file's bytes against the fingerprint (never by mapping it to a
//   record again); a file the status does not know is a new card;
// - a record's change by pairing the book's records with the status's (record_pairing.h):
//   first those unchanged, by their bytes, wherever a sort or a removal moved them; then a
//   changed record with the vanished one of the same first and last name, or of one name and
//   more fields agreeing than differing. A record paired with none is new; a pair whose record
//   is paired with none was removed (P). An edit that changes both names, or one name and most
//   of the rest, is a removal and an addition: the card is deleted and a new one made, under a
//   new UID.
// Each field a card carries is compared as the card carries it (record_pairing.h CardTexts),
// so a phone number the phone merely wrote in another form is no change. Then:
// - new card: its record appended; the card stays as it is, under its UID;
// - card changed: its record's changed fields written in place;
// - card deleted: its record marked for deletion ("***"); while it stays marked no card is
//   made for it, and unmarked it gets a new card;
// - new record: a new card (VCardWriter's, under a UID no file or card of the folder has); a
//   record marked for deletion gets none;
// - record changed: its card rewritten with the changed fields, all else on it kept;
// - record removed: its card deleted; a record marked but not removed keeps its card;
// - a change beats a deletion: a record edited whose card was deleted gets a new card, a card
//   changed whose record was removed comes back as a record;
// - changed on both sides: different fields merge into both; the same field changed to
//   different texts is a conflict: the card keeps the phone's version and comes in as a new
//   record beside the book's, and the book's version gets a new card.
// A first sync (no status) pairs each card with a record of the same content; a card of
// ORBECK's own form (its content gives its UID) that no record holds is paired with a changed
// record as above; the other cards are new. A card file that cannot be read or parsed, or
// holds more than one card, and a non-file under a card's name, are reported and left alone.
//
// The run holds the book (open and locked by the caller) and the folder's lock throughout.
// It first finishes what a killed run left (the journal), then writes the journal of what it
// is about to do, the cards (one FolderBatch), the records (flushed), and the status last.

struct CardSyncOptions {
  bool dryRun = false;  // find and report what would be done, and write nothing
  bool force = false;   // carry out what a refusal would stop
};

struct CardSyncCounts {
  int cardsWritten = 0;   // cards made or rewritten
  int cardsDeleted = 0;
  int recordsAdded = 0;
  int recordsChanged = 0;  // records written in place (marking aside)
  int recordsMarked = 0;   // records marked for deletion
  int conflicts = 0;
  bool operator==(const CardSyncCounts&) const = default;
};

struct CardSyncResult {
  CardSyncCounts counts;
  // Nothing was done: the folder's status is of another book, the folder holds no card or
  // the book no record where the status knew some, a killed run's work is pending under
  // --dry-run. messages say why; force carries on.
  bool refused = false;
  // What each side gained and lost besides the counts: conflicts with both names, changes
  // that beat deletions, cards left alone and why, what an imported card held that its record
  // cannot. Each names its file or record.
  std::vector<std::string> messages;
};

// "3 cards written, 1 deleted; 2 records added, 1 changed, 1 marked for deletion; 0 conflicts"
std::string SyncReport(const CardSyncCounts& counts);

// Brings records 1 to totalRecords of the open book bookFileName and the folder dir into step
// (see above). A missing dir is refused (force makes it: its parent must exist); a folder
// another run holds, or whose path holds another user's link in a shared directory, fails as
// LockedFolder::Open does. The book may then hold more records than totalRecords. Fails (PlatformFailure, naming the file or folder) when the
// folder cannot be opened, locked, read or written, or the book written; what was done before
// stays, and the next run finishes it.
CardSyncResult SyncCardFolder(BookFile& book, int totalRecords, const std::string& bookFileName,
                              const std::string& dir, const CardSyncOptions& options);

}  // namespace orbeck
