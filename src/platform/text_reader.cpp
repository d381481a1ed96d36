#include "platform/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/codeset.h"
#include "platform/failure.h"
#include "platform/file_failure.h"
#include "platform/file_system.h"

namespace orbeck {
namespace {

constexpr int kEnd = -1;
constexpr char kCtrlZ = 26;
constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The bytes that end a run of ordinary characters, one table per kind of run: always a line end
// and the zero bytes that are dropped; a comma ends an unquoted item, a quote a quoted one.
constexpr TextReader::Stops StopsAt(std::string_view more) {
  TextReader::Stops stops{};
  for (char c : std::string_view("\r\n\0", 3)) stops[static_cast<unsigned char>(c)] = true;
  for (char c : more) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}
constexpr TextReader::Stops kLineEnds = StopsAt("");
constexpr TextReader::Stops kItemEnds = StopsAt(",");
constexpr TextReader::Stops kQuotedEnds = StopsAt("\"");

UniqueFd OpenForReading(const std::string& name) {
  // Non-blocking, so that a FIFO or device of that name is refused below instead of waiting
  // for a writer; a regular file reads the same either way.
  const std::string resolved = ResolveFileName(name);
  UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) FailOnFile(resolved, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) FailOnFile(resolved, errno);
  if (!S_ISREG(info.st_mode)) FailOnNonRegularFile(resolved, info.st_mode);
  return fd;
}

// Reads up to size bytes of the file name; 0 at the end of the file.
std::size_t ReadSome(const UniqueFd& fd, const std::string& name, char* out, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd.get(), out, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) FailOnFile(name, errno);
  }
}

// Reads up to size bytes of the file name from offset on, its reading place unchanged.
std::size_t ReadSomeAt(const UniqueFd& fd, const std::string& name, char* out, std::size_t size,
                       long long offset) {
  for (;;) {
    ssize_t n = ::pread(fd.get(), out, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) FailOnFile(name, errno);
  }
}

// Whether every byte is below 128; no early exit, so the compiler can take many bytes a step.
bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 128;
}

void Keep(std::string& text, int c) {
  if (text.size() < TextReader::kMaxKeptLength) text += static_cast<char>(c);
}

}  // namespace

TextReader TextReader::Open(const std::string& name) {
  TextReader reader{std::string()};
  reader.fd_ = OpenForReading(name);
  reader.name_ = name;
  reader.ended_ = false;
  return reader;
}

TextReader::TextReader(std::string contents) : buffer_(std::move(contents)), ended_(true) {
  // Everything from the first Ctrl-Z on is past the end of the file.
  auto eof = buffer_.find(kCtrlZ);
  if (eof != std::string::npos) buffer_.resize(eof);
  if (!IsAscii(buffer_)) DecideCodeset(true);
}

bool TextReader::Refill() {
  while (pos_ >= buffer_.size()) {
    if (ended_) return false;
    const bool atFileStart = offset_ == 0;
    buffer_.resize(kChunk);
    const std::size_t got = ReadSome(fd_, name_, buffer_.data(), kChunk);
    buffer_.resize(got);
    offset_ += static_cast<long long>(got);
    pos_ = 0;
    auto eof = buffer_.find(kCtrlZ);
    if (eof != std::string::npos) buffer_.resize(eof);
    if (buffer_.empty() || eof != std::string::npos) ended_ = true;
    if (!codesetDecided_ && !IsAscii(buffer_)) DecideCodeset(atFileStart);
    if (ended_) fd_.reset();
  }
  return true;
}

void TextReader::DecideCodeset(bool atFileStart) {
  // Every byte before this chunk was below 128, so the chunk starts on a character.
  const bool marked = atFileStart && buffer_.starts_with(kByteOrderMark);
  codeset_ = marked || RestIsUtf8() ? TextCodeset::utf8 : TextCodeset::cp437;
  codesetDecided_ = true;
}

bool TextReader::RestIsUtf8() const {
  std::string text = buffer_;  // an incomplete sequence carried from the last chunk, then the next
  long long at = offset_;
  bool last = ended_;
  for (;;) {
    // Up to three bytes at the end of a chunk may begin a sequence the next chunk completes.
    std::size_t complete = text.size();
    if (!last) {
      std::size_t back = 0;
      while (back < 3 && back < text.size() &&
             (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80) {
        ++back;
      }
      if (back < text.size() && static_cast<unsigned char>(text[text.size() - 1 - back]) >= 0xC0) {
        complete = text.size() - 1 - back;
      }
    }
    if (!IsValidUtf8(std::string_view(text.data(), complete))) return false;
    if (last) return true;
    text.erase(0, complete);
    const std::size_t carried = text.size();
    text.resize(carried + kChunk);
    const std::size_t got = ReadSomeAt(fd_, name_, text.data() + carried, kChunk, at);
    at += static_cast<long long>(got);
    text.resize(carried + got);
    const auto eof = text.find(kCtrlZ);
    if (eof != std::string::npos) text.resize(eof);
    last = got == 0 || eof != std::string::npos;
  }
}

// Zero bytes are dropped, so a tail of them is no character left.
bool TextReader::AtEnd() { return Peek() == kEnd; }

int TextReader::Peek() {
  while (Fill()) {
    if (buffer_[pos_] != '\0') return static_cast<unsigned char>(buffer_[pos_]);
    ++pos_;
  }
  return kEnd;
}

int TextReader::Next() {
  int c = Peek();
  if (c == kEnd) return c;
  ++pos_;
  if (c == '\r' || (c == '\n' && last_ != '\r')) ++line_;
  last_ = c;
  return c;
}

void TextReader::SkipByteOrderMark() {
  if (last_ == -1 && Fill() &&
      std::string_view(buffer_).substr(pos_, kByteOrderMark.size()) == kByteOrderMark) {
    pos_ += kByteOrderMark.size();
  }
}

std::string TextReader::ReadListItem(bool lineFeedEndsItem) {
  if (AtEnd()) throw PlatformFailure("Input past end of file");
  // When a LF ends items it is a line end, not space: an empty line still yields an empty item.
  while (Peek() == ' ' || Peek() == '\t' || (Peek() == '\n' && !lineFeedEndsItem)) Next();

  std::string item;
  if (Peek() == '"') {
    Next();
    for (int c = Next(); c != kEnd; c = Next()) {
      if (c == '"') {
        if (Peek() != '"') break;
        Next();
      }
      item += static_cast<char>(c);
    }
    while (Peek() == ' ') Next();
    if (Peek() == ',') {
      Next();
    } else if (Peek() == '\r') {
      Next();
      if (Peek() == '\n') Next();
    } else if (Peek() == '\n') {
      // The line end of a file written on Linux. The next item would skip it anyway; taking it
      // here means the last line's end is not left over as the start of another record.
      Next();
    }
    return item;
  }

  for (int c = Next(); c != kEnd; c = Next()) {
    if (c == ',') break;
    if (c == '\r') {
      if (Peek() == '\n') Next();
      break;
    }
    if (c == '\n') {
      if (lineFeedEndsItem) break;
      if (Peek() == '\r') Next();
      continue;
    }
    item += static_cast<char>(c);
  }
  auto last = item.find_last_not_of(' ');
  item.erase(last == std::string::npos ? 0 : last + 1);
  return item;
}

TextReader::ItemEnd TextReader::ReadRowItem(std::string& item, bool& quoteUnclosed) {
  while (Peek() == ' ' || Peek() == '\t') Next();
  if (Peek() == '"') {
    Next();
    for (;;) {
      KeepRun(item, kQuotedEnds);
      int c = Next();
      if (c == kEnd) {
        quoteUnclosed = true;
        return ItemEnd::fileEnd;
      }
      if (c == '"') {
        if (Peek() != '"') break;
        Next();
      }
      Keep(item, c);
    }
  }
  // An unquoted item, or what follows a closing quote.
  const std::size_t unquotedFrom = item.size();
  ItemEnd end = ItemEnd::fileEnd;
  for (;;) {
    KeepRun(item, kItemEnds);
    const int c = Next();
    if (c == kEnd) break;
    if (c == ',') {
      end = ItemEnd::comma;
      break;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && Peek() == '\n') Next();
      end = ItemEnd::lineEnd;
      break;
    }
    Keep(item, c);
  }
  auto last = item.find_last_not_of(' ');
  item.erase(std::max(unquotedFrom, last == std::string::npos ? 0 : last + 1));
  return end;
}

bool TextReader::ReadRow(TextRow& row) {
  row.extraItems = 0;
  row.quoteUnclosed = false;
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) Next();
  if (Peek() == kEnd) {
    row.items.clear();
    return false;
  }
  row.line = line_;
  // The row's strings are reused from one record to the next: no allocation per item.
  std::size_t count = 0;
  std::string dropped;
  for (;;) {
    const bool kept = count < kMaxRowItems;
    if (kept && count == row.items.size()) row.items.emplace_back();
    std::string& item = kept ? row.items[count] : dropped;
    item.clear();
    ItemEnd end = ReadRowItem(item, row.quoteUnclosed);
    if (kept) {
      ++count;
    } else {
      ++row.extraItems;
    }
    if (end != ItemEnd::comma) break;
  }
  row.items.resize(count);
  return true;
}

void TextReader::KeepRun(std::string& text, const Stops& stops) {
  // A run may go on past the end of the chunk; zero bytes are dropped (Peek steps over them).
  while (Peek() != kEnd) {
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + buffer_.size();
    const char* stop =
        std::find_if(begin, end, [&stops](char c) { return stops[static_cast<unsigned char>(c)]; });
    const auto length = static_cast<std::size_t>(stop - begin);
    if (length == 0) return;
    const std::size_t room = kMaxKeptLength - std::min(kMaxKeptLength, text.size());
    text.append(begin, std::min(length, room));
    pos_ += length;
    last_ = static_cast<unsigned char>(stop[-1]);
    if (stop != end && *stop != '\0') return;
  }
}

bool TextReader::ReadLine(std::string& line) {
  line.clear();
  if (Peek() == kEnd) return false;
  for (;;) {
    KeepRun(line, kLineEnds);
    const int c = Next();
    if (c == kEnd) break;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && Peek() == '\n') Next();
      break;
    }
    Keep(line, c);
  }
  return true;
}

}  // namespace orbeck
