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
}

bool TextReader::Fill() {
  while (pos_ >= buffer_.size()) {
    if (ended_) return false;
    buffer_.resize(kChunk);
    buffer_.resize(ReadSome(fd_, name_, buffer_.data(), kChunk));
    pos_ = 0;
    auto eof = buffer_.find(kCtrlZ);
    if (eof != std::string::npos) buffer_.resize(eof);
    if (buffer_.empty() || eof != std::string::npos) {
      ended_ = true;
      fd_.reset();
    }
  }
  return true;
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
  while (Peek() != kEnd) {
    const std::string_view rest = std::string_view(buffer_).substr(pos_);
    std::size_t length = 0;
    while (length < rest.size() && !stops[static_cast<unsigned char>(rest[length])]) ++length;
    const std::string_view run = rest.substr(0, length);
    if (run.empty()) return;
    const std::size_t room = kMaxKeptLength - std::min(kMaxKeptLength, text.size());
    text.append(run.substr(0, room));
    pos_ += run.size();
    last_ = static_cast<unsigned char>(run.back());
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

TextCodeset DetectTextCodeset(const std::string& name) {
  UniqueFd fd = OpenForReading(name);
  std::string text;  // an incomplete sequence carried from the last chunk, then the next chunk
  bool first = true;
  bool highByte = false;
  for (;;) {
    const std::size_t carried = text.size();
    text.resize(carried + kChunk);
    const std::size_t got = ReadSome(fd, name, text.data() + carried, kChunk);
    text.resize(carried + got);
    const auto eof = text.find(kCtrlZ);
    const bool last = got == 0 || eof != std::string::npos;
    if (eof != std::string::npos) text.resize(eof);
    if (first && text.starts_with(kByteOrderMark)) return TextCodeset::utf8;
    first = false;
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
    const std::string_view whole(text.data(), complete);
    if (!IsValidUtf8(whole)) return TextCodeset::cp437;
    highByte = highByte || std::any_of(whole.begin(), whole.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 127; });
    text.erase(0, complete);
    if (last) break;
  }
  return highByte ? TextCodeset::utf8 : TextCodeset::cp437;
}

}  // namespace orbeck
