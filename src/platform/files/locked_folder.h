#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/unique_fd.h"

namespace orbeck {

// A folder of small files held by one run of ORBECK (an export, an import or a sync of a
// folder of cards): opened once, locked, its files listed, read and replaced through the open
// folder, so that no file's path is looked up again and no link met on the way is followed.

// The hidden file in the folder whose flock marks the folder as held by a run.
inline constexpr std::string_view kFolderLockName = ".orbeck.lock";

class LockedFolder {
 public:
  // What the run does with the folder. A folder to write is made when it is missing (its
  // parent must exist); one to read that cannot take the lock file (a folder the user may not
  // write in) is read without the lock, as nothing can be written there anyway.
  enum class Use { read, write };

  // Opens the folder at path, checked as ResolveFolderTarget checks it (every link on the
  // path, the shared sticky directory rule), and takes the lock of kFolderLockName in it. A
  // folder another run holds is refused, naming the folder. Then, under the lock, removes the
  // hidden temporary files (".NAME.orbeck-XXXXXX") that killed runs left in it, except those
  // an ORBECK holds locked (a book's rewrite under way). Fails with PlatformFailure naming the
  // folder and why: not found, not a folder, no permission to read it or to write in it.
  static LockedFolder Open(const std::string& path, Use use);

  LockedFolder(LockedFolder&&) noexcept = default;
  LockedFolder& operator=(LockedFolder&&) noexcept = default;

  // The folder as the caller named it, for messages.
  const std::string& path() const { return path_; }
  // The path of a file in the folder, for messages.
  std::string PathOf(std::string_view name) const;
  // The open folder, for the *at calls on it.
  int fd() const { return fd_.get(); }

  // The names of the folder's entries as Open listed them, once the leftovers were removed,
  // sorted by their bytes; ".", ".." and the lock file left out.
  const std::vector<std::string>& List() const { return names_; }
  // Lists the folder again, for a run that changed it since (names_ as List gives them); fails
  // when it cannot be read, naming it.
  void ReadNames();

  // How a read of a file in the folder ended.
  enum class ReadOutcome { read, missing, notFile };
  // Reads the whole file name of the folder into bytes (one open without following a link,
  // one fstat, one read for a file that does not grow meanwhile). notFile for a link, a
  // directory, a FIFO, a device; missing for a name gone since the list. Fails on any other
  // error, naming the file.
  ReadOutcome Read(const std::string& name, std::string& bytes) const;
  // The same, the file's bytes appended to what bytes holds (many small files read into one
  // buffer); on any outcome but read, bytes is as it was.
  ReadOutcome ReadAppending(const std::string& name, std::string& bytes) const;

 private:
  LockedFolder(std::string path, UniqueFd fd, UniqueFd lock)
      : path_(std::move(path)), fd_(std::move(fd)), lock_(std::move(lock)) {}
  // Removes the temporary files killed runs left from the folder and names_, as Open says.
  void RemoveLeftovers();

  std::string path_;
  UniqueFd fd_;
  UniqueFd lock_;  // holds the flock; none for a folder read without one
  std::vector<std::string> names_;
};

// A batch of whole files written into a locked folder and put in place together: each is
// written into a new hidden file beside its name (".NAME.orbeck-XXXXXX"), all are put on
// disk, and only then is each renamed over its name; files to remove are removed last, and the
// folder is synced once. After a crash each file holds its old bytes or its new ones, never a
// mix. An error anywhere before the renames (a full disk, a write that fails) renames and
// removes nothing, and the batch's temporary files are removed. Temporary files are removed by
// a verb ended by a signal (RemoveInFolderOnTermination), and those a kill leaves by the next
// LockedFolder::Open. The batch is put on disk by one syncfs, a batch of few files by an
// fdatasync of each (see locked_folder.cpp for why).
// A new file gets the permission bits a new file gets (NewFilePermissions, found once per
// batch), a file that replaces a regular one that file's bits; a mode is never taken through
// a link (a link under the name is replaced by the file, not followed).
class FolderBatch {
 public:
  explicit FolderBatch(const LockedFolder& folder);
  ~FolderBatch();  // removes the temporary files of a batch not committed
  FolderBatch(const FolderBatch&) = delete;
  FolderBatch& operator=(const FolderBatch&) = delete;

  // Writes bytes into a new temporary file for name. Fails
  // (PlatformFailure naming the file and what was refused) when it cannot; the batch is then
  // to be dropped.
  void Write(const std::string& name, std::string_view bytes);
  // Notes name to be removed after the renames (one that is gone already is no failure).
  void Remove(const std::string& name);

  // Files written and to be removed so far.
  std::size_t written() const { return pending_.size(); }
  std::size_t removed() const { return removals_.size(); }

  // Puts every file written on disk, renames each over its name, removes those noted, syncs
  // the folder. Fails naming the file or folder that failed; nothing is renamed when putting
  // the files on disk fails. A batch is committed once.
  void Commit();

 private:
  struct Pending {
    std::string name;
    std::string temp;  // the new file, to be renamed to name
    UniqueFd fd;       // the new file, held open while the batch is of few files
  };
  // Closes a new file, failing as a write of name that failed.
  void Close(UniqueFd& fd, const std::string& name);
  void Discard();

  const LockedFolder& folder_;
  unsigned newMode_;
  std::minstd_rand random_;
  std::vector<Pending> pending_;
  std::vector<std::string> removals_;
};

}  // namespace orbeck
