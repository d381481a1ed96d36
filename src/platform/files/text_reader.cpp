#include "platform/files/text_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/text/codeset.h"
#include "platform/failure.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_system.h"

namespace orbeck {
namespace {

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
constexpr TextReader::Stops kQuotedEnds = StopsAt("\"");

// The first CR, LF or zero byte at or after at, before end, which must hold one. Eight bytes
// are looked at a step: a word in which no byte is below 14 holds none of the three (a word's
// lowest byte below 14 is the lowest bit of (x - 0x0E..) & ~x & 0x80..); a tab or other
// control character below 14 is stepped over.
const char* LineEndFrom(const char* at, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t below14 = (word - 14 * kOnes) & ~word & kHighs;
    if (below14 == 0) {
      at += 8;
      continue;
    }
    const char* const candidate = at + std::countr_zero(below14) / 8;
    if (*candidate == '\r' || *candidate == '\n' || *candidate == '\0') return candidate;
    at = candidate + 1;
  }
  while (*at != '\r' && *at != '\n' && *at != '\0') ++at;
  return at;
}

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

// Reads up to size bytes of the file name from offset on; 0 at the end of the file.
std::size_t ReadSomeAt(const UniqueFd& fd, const std::string& name, char* out, std::size_t size,
                       long long offset) {
  for (;;) {
    ssize_t n = ::pread(fd.get(), out, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) FailOnFile(name, errno);
  }
}

// Reads up to size bytes of a stream; 0 at its end. A descriptor left non-blocking by the
// program that started ORBECK is waited on.
std::size_t ReadSome(const UniqueFd& fd, const std::string& name, char* out, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd.get(), out, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd.get(), POLLIN, 0};
      ::poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      FailOnFile(name, errno);
    }
  }
}

// Cuts text at its first Ctrl-Z, which ends the file as on DOS; true when it held one.
bool CutAtCtrlZ(ChunkText& text) {
  const auto eof = text.find(kCtrlZ);
  if (eof == std::string::npos) return false;
  text.resize(eof);
  return true;
}

void Keep(std::string& text, int c) {
  if (text.size() < TextReader::kMaxKeptLength) text += static_cast<char>(c);
}

}  // namespace

TextReader TextReader::Open(const std::string& name, CodesetRule rule) {
  TextReader reader{std::string(), rule};
  reader.fd_ = OpenForReading(name);
  reader.name_ = name;
  reader.ended_ = false;
  return reader;
}

TextReader TextReader::OpenDescriptor(int fd, const std::string& name, CodesetRule rule) {
  TextReader reader{std::string(), rule};
  reader.fd_ = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!reader.fd_) FailOnFile(name, errno);
  struct stat info {};
  if (::fstat(reader.fd_.get(), &info) != 0) FailOnFile(name, errno);
  if (S_ISDIR(info.st_mode)) FailOnNonRegularFile(name, info.st_mode);
  const off_t at = S_ISREG(info.st_mode) ? ::lseek(reader.fd_.get(), 0, SEEK_CUR) : -1;
  reader.stream_ = at < 0;
  reader.offset_ = reader.startOffset_ = at < 0 ? 0 : at;
  reader.name_ = name;
  reader.ended_ = false;
  return reader;
}

TextReader::TextReader(std::string contents, CodesetRule rule)
    : itemEnds_(StopsAt(",")), buffer_(contents), ended_(true), rule_(rule) {
  StartUtf16();
  if (fromUtf16_) ConvertUtf16(true);
  // Everything from the first Ctrl-Z on is past the end of the file.
  CutAtCtrlZ(buffer_);
  if (!codesetDecided_ && !IsAscii(buffer_)) DecideCodeset(true);
}

TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

void TextReader::StartUtf16() {
  const bool little = buffer_.starts_with("\xFF\xFE");
  if (!little && !buffer_.starts_with("\xFE\xFF")) return;
  buffer_.erase(0, 2);
  fromUtf16_ = std::make_unique<CodesetConverter>("UTF-8", little ? "UTF-16LE" : "UTF-16BE");
  utf16Little_ = little;
  codeset_ = TextCodeset::utf8;
  codesetDecided_ = true;
  finding_.marked = true;
  finding_.utf16 = true;
}

void TextReader::ConvertUtf16(bool atEnd) {
  std::string text = utf16Carry_ + std::string(buffer_.data(), buffer_.size());
  std::size_t complete = text.size();
  if (!atEnd) {
    complete -= complete % 2;
    // A high surrogate waits for the low one the next chunk starts with. Its top bits are in
    // the unit's second byte in UTF-16LE, its first in UTF-16BE.
    if (complete >= 2) {
      const auto top = static_cast<unsigned char>(text[complete - (utf16Little_ ? 1 : 2)]);
      if ((top & 0xFC) == 0xD8) complete -= 2;
    }
  }
  utf16Carry_ = text.substr(complete);
  const std::string converted = fromUtf16_->Convert(std::string_view(text).substr(0, complete));
  buffer_.assign(converted.data(), converted.size());
}

bool TextReader::Refill() {
  while (pos_ >= buffer_.size()) {
    if (ended_) return false;
    const bool atFileStart = offset_ == startOffset_;
    if (line_ != chunkLine_) {
      chunkLine_ = line_;
      lineChunks_ = 0;
    } else if (++lineChunks_ * kChunk > kMaxLineLength) {
      throw PlatformFailure(name_ + ": line " + std::to_string(line_) + " is longer than " +
                            std::to_string(kMaxLineLength >> 20) + " MiB, the longest line read");
    }
    buffer_.resize(kChunk);
    const std::size_t got = ReadAt(buffer_.data(), kChunk, offset_, false);
    buffer_.resize(got);
    offset_ += static_cast<long long>(got);
    pos_ = 0;
    if (atFileStart) StartUtf16();
    if (fromUtf16_) ConvertUtf16(got == 0);
    if (CutAtCtrlZ(buffer_) || got == 0) ended_ = true;
    if (!codesetDecided_ && !IsAscii(buffer_)) DecideCodeset(atFileStart);
    if (ended_) fd_.reset();
  }
  return true;
}

struct TextReader::Utf8Look {
  long line;
  bool afterCr;
  long characters = 0;  // above 127
  long strays = 0;
  bool allPass = true;
};

void TextReader::DecideCodeset(bool atFileStart) {
  codesetDecided_ = true;
  // Every byte before this chunk was below 128, so the chunk starts on a character.
  if (atFileStart && buffer_.starts_with(kByteOrderMark)) {
    codeset_ = TextCodeset::utf8;
    finding_.marked = true;
    return;
  }
  finding_.guessed = true;
  Utf8Look look{line_, last_ == '\r'};
  LookAtRest(look);
  if (look.strays == 0 && look.allPass) {
    codeset_ = TextCodeset::utf8;
  } else if (rule_.strayBytesOrWindows1252 && look.characters >= look.strays) {
    codeset_ = TextCodeset::utf8;
  } else {
    codeset_ = rule_.strayBytesOrWindows1252 ? TextCodeset::windows1252 : TextCodeset::cp437;
  }
  if (codeset_ != TextCodeset::utf8) {  // no byte of it is stray
    finding_.strayLineCount = 0;
    finding_.strayLines.clear();
  }
}

void TextReader::LookAtRest(Utf8Look& look) {
  ChunkText text = buffer_;  // an incomplete sequence carried from the last chunk, then the next
  long long at = offset_;
  bool last = ended_;
  long lastStrayLine = 0;
  for (;;) {
    // Up to three bytes at the end of a chunk may begin a sequence the next chunk completes.
    std::size_t complete = text.size();
    if (!last) {
      std::size_t back = 0;
      while (back < 3 && back < text.size() && IsUtf8Continuation(text[text.size() - 1 - back])) {
        ++back;
      }
      if (back < text.size() && static_cast<unsigned char>(text[text.size() - 1 - back]) >= 0xC0) {
        complete = text.size() - 1 - back;
      }
    }
    const std::string_view part(text.data(), complete);
    for (std::size_t i = 0; i < part.size();) {
      const auto c = static_cast<unsigned char>(part[i]);
      if (c < 0x80) {
        if (c == '\r' || (c == '\n' && !look.afterCr)) ++look.line;
        look.afterCr = c == '\r';
        ++i;
        continue;
      }
      look.afterCr = false;
      char32_t code = 0;
      const std::size_t length = Utf8SequenceLength(part.substr(i), &code);
      if (length == 0) {
        ++look.strays;
        if (look.line != lastStrayLine) {
          lastStrayLine = look.line;
          ++finding_.strayLineCount;
          if (finding_.strayLines.size() < CodesetFinding::kNamedLines) {
            finding_.strayLines.push_back(look.line);
          }
        }
        if (!rule_.strayBytesOrWindows1252) return;
        ++i;
        continue;
      }
      ++look.characters;
      if (rule_.utf8Character != nullptr && !rule_.utf8Character(code)) {
        look.allPass = false;
        if (!rule_.strayBytesOrWindows1252) return;
      }
      i += length;
    }
    if (last) return;
    text.erase(0, complete);
    const std::size_t carried = text.size();
    text.resize(carried + kChunk);
    // A stream keeps what is read ahead for its reader: only so much of it is looked at.
    if (stream_ && ahead_.size() - aheadPos_ >= kStreamLookAhead) return;
    const std::size_t got = ReadAt(text.data() + carried, kChunk, at, true);
    at += static_cast<long long>(got);
    text.resize(carried + got);
    last = CutAtCtrlZ(text) || got == 0;
  }
}

std::size_t TextReader::ReadAt(char* out, std::size_t size, long long offset, bool keep) {
  if (!stream_) return ReadSomeAt(fd_, name_, out, size, offset);
  if (!keep && aheadPos_ < ahead_.size()) {
    const std::size_t n = std::min(size, ahead_.size() - aheadPos_);
    std::memcpy(out, ahead_.data() + aheadPos_, n);
    aheadPos_ += n;
    if (aheadPos_ == ahead_.size()) {
      ahead_ = std::string();
      aheadPos_ = 0;
    }
    return n;
  }
  const std::size_t n = ReadSome(fd_, name_, out, size);
  if (keep) ahead_.append(out, n);
  return n;
}

// Zero bytes are dropped, so a tail of them is no character left.
bool TextReader::AtEnd() { return Peek() == kEnd; }

int TextReader::PeekPastZeros() {
  while (Fill()) {
    if (buffer_[pos_] != '\0') return static_cast<unsigned char>(buffer_[pos_]);
    ++pos_;
  }
  return kEnd;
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

void TextReader::SetSeparator(char separator) {
  separator_ = separator;
  itemEnds_ = StopsAt(std::string_view(&separator, 1));
}

std::string_view TextReader::LineAhead() {
  while (Peek() != kEnd) {
    const std::string_view rest = std::string_view(buffer_).substr(pos_);
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos || line.find_first_not_of(" \t") != std::string_view::npos) {
      return line;
    }
    for (std::size_t i = 0; i <= end; ++i) Next();  // the blank line and its CR or LF
  }
  return {};
}

TextReader::ItemEnd TextReader::ReadRowItem(std::string& item, bool& quoteUnclosed) {
  while (SkippedBeforeItem(Peek())) Next();
  std::size_t unquotedFrom = 0;
  if (Peek() == '"') {
    Next();
    // Up to the closing quote: a doubled quote and line ends inside are the item's.
    for (int c = TakeRun(item, kQuotedEnds); c != '"' || Peek() == '"';
         c = TakeRun(item, kQuotedEnds)) {
      if (c == kEnd) {
        quoteUnclosed = true;
        return ItemEnd::fileEnd;
      }
      if (c == '"') Next();
      Keep(item, c);
    }
    unquotedFrom = item.size();
  }
  // An unquoted item, or what follows a closing quote, runs to the comma or line end.
  const int c = TakeRun(item, itemEnds_);
  if (item.size() > unquotedFrom) {
    const auto last = item.find_last_not_of(' ');
    item.erase(std::max(unquotedFrom, last == std::string::npos ? 0 : last + 1));
  }
  if (c == separator_) return ItemEnd::comma;
  if (c == kEnd) return ItemEnd::fileEnd;
  if (c == '\r' && Peek() == '\n') Next();
  return ItemEnd::lineEnd;
}

bool TextReader::TakeRowInChunk(TextRow& row) {
  // Found with memchr, which takes many bytes a step: the line's end, then each item's end.
  const char* const start = buffer_.data() + pos_;
  const auto* lineFeed =
      static_cast<const char*>(std::memchr(start, '\n', buffer_.size() - pos_));
  if (lineFeed == nullptr) return false;  // a CR alone, or a line the next chunk ends
  const char* const end = lineFeed != start && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
  const auto length = static_cast<std::size_t>(end - start);
  if (std::memchr(start, '\0', length) != nullptr || std::memchr(start, '\r', length) != nullptr) {
    return false;
  }
  row.items.clear();
  for (const char* p = start;; ++p) {  // p steps over the separator after each item
    while (p != end && SkippedBeforeItem(*p)) ++p;
    const char* from = p;
    const char* to = nullptr;
    if (p != end && *p == '"') {
      from = p + 1;
      to = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
      if (to == nullptr) return false;  // a line end inside the quotes
      p = to + 1;
      if (p != end && *p != separator_) return false;  // a doubled quote, or text after it
    } else {
      p = static_cast<const char*>(std::memchr(p, separator_, static_cast<std::size_t>(end - p)));
      if (p == nullptr) p = end;
      to = p;
      while (to != from && to[-1] == ' ') --to;
    }
    if (row.items.size() == kMaxRowItems) return false;
    row.items.emplace_back(from, std::min(static_cast<std::size_t>(to - from), kMaxKeptLength));
    if (p == end) break;
  }
  row.line = line_;
  row.mayHoldLineEnd = false;
  ++line_;
  last_ = '\n';
  pos_ = static_cast<std::size_t>(lineFeed + 1 - buffer_.data());
  return true;
}

bool TextReader::ReadRow(TextRow& row) {
  row.extraItems = 0;
  row.quoteUnclosed = false;
  for (int c = Peek(); SkippedBeforeItem(c) || c == '\r' || c == '\n'; c = Peek()) Next();
  if (Peek() == kEnd) {
    row.items.clear();
    return false;
  }
  if (TakeRowInChunk(row)) return true;
  row.line = line_;
  row.mayHoldLineEnd = true;
  // Any other row is read item by item into copies, which may reach into the next chunks. The
  // strings are reused from one record to the next: no allocation per item.
  std::size_t count = 0;
  std::string dropped;
  for (;;) {
    const bool kept = count < kMaxRowItems;
    if (kept && count == row.copies.size()) row.copies.emplace_back();
    std::string& item = kept ? row.copies[count] : dropped;
    item.clear();
    const ItemEnd end = ReadRowItem(item, row.quoteUnclosed);
    if (kept) {
      ++count;
    } else {
      ++row.extraItems;
    }
    if (end != ItemEnd::comma) break;
  }
  row.items.assign(row.copies.begin(), row.copies.begin() + static_cast<std::ptrdiff_t>(count));
  return true;
}

int TextReader::TakeRun(std::string& text, const Stops& stops) {
  // A run may go on past the end of the chunk and past zero bytes.
  for (;;) {
    const std::string_view rest = std::string_view(buffer_).substr(pos_);
    const auto stop = std::find_if(rest.begin(), rest.end(),
                                   [&stops](char c) { return stops[static_cast<unsigned char>(c)]; });
    if (stop != rest.begin()) {
      const auto length = static_cast<std::size_t>(stop - rest.begin());
      const std::size_t room = kMaxKeptLength - std::min(kMaxKeptLength, text.size());
      text.append(rest.data(), std::min(length, room));
      pos_ += length;
      last_ = static_cast<unsigned char>(stop[-1]);
    }
    if (stop == rest.end()) {
      if (!Refill()) return kEnd;
    } else if (*stop == '\0') {
      ++pos_;
    } else {
      return Next();
    }
  }
}

bool TextReader::TakeLineInChunk(std::string_view& line) {
  // The line's end is the first CR, LF or zero byte, and buffer_, a std::string, ends in a zero
  // byte too. The character after the line end must be in the chunk and not a zero byte:
  // peeking at it then reads no further chunk, and the view stays valid.
  const char* const start = buffer_.data() + pos_;
  const char* const end = LineEndFrom(start, buffer_.data() + buffer_.size() + 1);
  if (*end == '\0') return false;  // a zero byte in the line, or a line the next chunk ends
  if (end == start && *end == '\n' && last_ == '\r') return false;  // the LF of a CR LF
  const char* const next = end[0] == '\r' && end[1] == '\n' ? end + 2 : end + 1;
  if (next == buffer_.data() + buffer_.size() || *next == '\0') return false;
  line = std::string_view(start, std::min(static_cast<std::size_t>(end - start), kMaxKeptLength));
  ++line_;
  last_ = static_cast<unsigned char>(next[-1]);
  pos_ = static_cast<std::size_t>(next - buffer_.data());
  return true;
}

bool TextReader::ReadLineCopied(std::string_view& line) {
  if (Peek() == kEnd) return false;
  if (TakeLineInChunk(line)) return true;
  lineCopy_.clear();
  if (TakeRun(lineCopy_, kLineEnds) == '\r' && Peek() == '\n') Next();
  line = lineCopy_;
  return true;
}

}  // namespace orbeck
