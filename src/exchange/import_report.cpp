/*
 * Gathers the problems met during an import into one entry per distinct text and turns them into
 * messages at the end. NoteNamed and LeaveOut both go through Note, then add a name or raise a
 * count. Stop keeps its entry apart from the notes, so Messages can put it last.
 */
#include "exchange/import_report.h"

#include <algorithm>

#include "platform/text/codeset.h"

namespace orbeck {
namespace {

std::string AtLine(long line, const std::string& text) {
  return line > 0 ? "line " + std::to_string(line) + ": " + text : text;
}

constexpr std::size_t kNamesInBrief = 3;
constexpr std::size_t kNameBytesInBrief = 40;
// A file may hold any number of names, of any length: a note keeps the first this many
// distinct ones (the count of "and N more" counts no others), each its first bytes only.
constexpr std::size_t kNamesKept = 1000;
// Longer than what a message shows, so a name already cut here is still over 40 bytes and
// NameInBrief marks it with "...".
constexpr std::size_t kNameBytesKept = 2 * kNameBytesInBrief;

// The name cut to kNameBytesInBrief bytes, not inside a UTF-8 character.
std::string NameInBrief(std::string_view name) {
  if (name.size() <= kNameBytesInBrief) return std::string(name);
  // If a three-byte character starts at offset 39, name[40] is a continuation byte, so end steps
  // back to 39 and the whole character is dropped.
  std::size_t end = kNameBytesInBrief;
  while (end > 0 && IsUtf8Continuation(name[end])) --end;
  return std::string(name.substr(0, end)) + "...";
}

}  // namespace

std::string NamesInBrief(std::span<const std::string> names) {
  std::string text;
  for (std::size_t i = 0; i < std::min(names.size(), kNamesInBrief); ++i) {
    text += (i == 0 ? "" : ", ") + NameInBrief(names[i]);
  }
  if (names.size() > kNamesInBrief) {
    text += " and " + std::to_string(names.size() - kNamesInBrief) + " more";
  }
  return text;
}

void ImportLog::Note(const std::string& what, long line) {
  // The text alone identifies an entry: a later case raises its count and its line is dropped.
  auto known = std::find_if(notes_.begin(), notes_.end(),
                            [&](const Entry& entry) { return entry.what == what; });
  if (known != notes_.end()) {
    ++known->count;
  } else {
    notes_.push_back({what, line, 1, {}});
  }
}

void ImportLog::NoteNamed(const std::string& what, std::string_view name, long line) {
  Note(what, line);
  // Note has just found or added this entry, so the search cannot miss.
  std::vector<std::string>& names =
      std::find_if(notes_.begin(), notes_.end(), [&](const Entry& e) { return e.what == what; })->names;
  // Cut before the comparison, so names alike in their first 80 bytes count as one.
  name = name.substr(0, kNameBytesKept);
  if (names.size() < kNamesKept && std::find(names.begin(), names.end(), name) == names.end()) {
    names.emplace_back(name);
  }
}

void ImportLog::LeaveOut(const std::string& why, long line) {
  Note(why, line);
  // Counts each call, while Note folds equal reasons into one entry.
  ++leftOut_;
}

void ImportLog::Stop(ImportStop how, const std::string& why, long line) {
  stop_ = how;
  stopEntry_ = {why, line, 1, {}};
}

std::vector<std::string> ImportLog::Messages() const {
  std::vector<std::string> messages;
  for (const Entry& note : notes_) {
    std::string text = AtLine(note.firstLine, note.what);
    if (!note.names.empty()) text += ": " + NamesInBrief(note.names);
    if (note.count > 1) text += " (" + std::to_string(note.count) + " times)";
    messages.push_back(text);
  }
  if (stopped()) messages.push_back(AtLine(stopEntry_.firstLine, stopEntry_.what));
  return messages;
}

}  // namespace orbeck
