#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbeck {

// Why an import ended before the end of its file.
enum class ImportStop { none, bookFull, damagedRecord, refusedFile, unreadableFile };

// What an import met in its file, told once when the import ends: each kind of problem with
// the line of its first case and how many cases there were, then what stopped the import
// before the end of the file, if anything did.
class ImportLog {
 public:
  // A problem the import went on after ("extra items ignored").
  void Note(const std::string& what, long line);
  // The same, of a value the file names (a property, a column, a title): the message names
  // the first few of the names met ("values left out: EMAIL, URL, BDAY and 2 more").
  void NoteNamed(const std::string& what, std::string_view name, long line);
  // What ended the import early, and how; the records before it stay in the book.
  void Stop(ImportStop how, const std::string& why, long line);
  bool stopped() const { return stop_ != ImportStop::none; }
  ImportStop stop() const { return stop_; }
  // A damaged record of the file, left out (noted as Note notes), the import going on after it.
  void LeaveOut(const std::string& why, long line);
  int leftOut() const { return leftOut_; }

  // One message per kind of problem, in the order first met, then the stop: "line 3: extra
  // items ignored (2 times)". Line 0 is the file as a whole and is not named.
  std::vector<std::string> Messages() const;

 private:
  struct Entry {
    std::string what;
    long firstLine;
    long count;
    std::vector<std::string> names;  // the distinct names, in the order first met
  };
  std::vector<Entry> notes_;
  int leftOut_ = 0;
  ImportStop stop_ = ImportStop::none;
  Entry stopEntry_;
};

// Names quoted from a file for a message, kept short whatever the file holds: the first few,
// each cut to a few dozen bytes ("..." marks a cut), then how many more there are:
// "Nick, Email, Fax and 253 more".
std::string NamesInBrief(std::span<const std::string> names);

// What an import did: how many records it appended, and what its ImportLog told.
struct ImportResult {
  int imported = 0;
  ImportStop stop = ImportStop::none;  // the records before the stop stay in the book
  int leftOut = 0;  // damaged records of the file left out, the import going on after each
  // What the file held that the import reported, each kind once, line numbers from 1.
  std::vector<std::string> messages;
};

}  // namespace orbeck
