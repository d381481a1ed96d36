#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/posix_io.h"
#include "platform/files/unique_fd.h"

namespace orbeck {

// The items of one record of a comma-separated file, as TextReader::ReadRow reads them.
struct TextRow {
  // Valid until the next read from the reader: most items are views into the reader's chunk,
  // the others into copies.
  std::vector<std::string_view> items;
  std::vector<std::string> copies;  // the text of items that could not be viewed in the chunk
  long line = 0;                 // the line of the file the record starts on, from 1
  std::size_t extraItems = 0;    // items past kMaxRowItems, read and dropped
  bool quoteUnclosed = false;    // a quoted item ran to the end of the file
  bool mayHoldLineEnd = true;    // an item may hold a line end: false for a row read as one line
};

// How the bytes of a text file are to be read.
enum class TextCodeset { cp437, utf8, windows1252 };

class CodesetConverter;

// How a TextReader finds its file's codeset. A file that starts with a UTF-8 byte-order mark is
// UTF-8, and so is one that starts with a UTF-16 mark (its text converted to UTF-8 as it is
// read). Any other file is looked at once a byte above 127 is read, from there to its end:
struct CodesetRule {
  // Valid UTF-8 is UTF-8 when every character above 127 it holds passes this (none: any).
  bool (*utf8Character)(char32_t) = nullptr;
  // Any other file: code page 437; or, with this, UTF-8 when it holds at least as many UTF-8
  // characters above 127 as stray bytes (bytes that begin none, then read as Windows-1252),
  // else Windows-1252.
  bool strayBytesOrWindows1252 = false;
};

// What a TextReader found of its file's codeset.
struct CodesetFinding {
  static constexpr std::size_t kNamedLines = 5;
  bool marked = false;   // by a byte-order mark
  bool utf16 = false;    // a UTF-16 one
  bool guessed = false;  // no mark, and a byte above 127 looked at
  long strayLineCount = 0;       // lines of a UTF-8 file that hold a stray byte
  std::vector<long> strayLines;  // the first kNamedLines of them
};

// Memory aligned for text the system reads a file into (kReadAlignment).
template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{kReadAlignment};
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlignment); }
  bool operator==(const CacheLineAllocator&) const = default;
};
using ChunkText = std::basic_string<char, std::char_traits<char>, CacheLineAllocator<char>>;

// A text file opened for input and read one item at a time with ReadListItem (ORBECK.CFG),
// one record at a time with ReadRow (the exchange files) or one line at a time with ReadLine.
// A file is read in chunks as it is consumed, so a file of any size takes bounded memory.
class TextReader {
 public:
  // At most this many items of a row, and this many characters of a row's item or of a line,
  // are kept; the rest is read and dropped. No field of a record is wider than 35 characters.
  static constexpr std::size_t kMaxRowItems = 256;
  static constexpr std::size_t kMaxKeptLength = 1 << 16;
  // A line that runs on past this many bytes after the 64 KB chunk it starts in, zero bytes
  // counted, fails the read: no text file has one, and an endless one (/dev/zero) would
  // otherwise be read for ever. What is kept of a line is kMaxKeptLength.
  static constexpr std::size_t kMaxLineLength = 1 << 24;
  // Of a stream (a pipe, a terminal), at most this many bytes are read ahead to find its codeset.
  static constexpr std::size_t kStreamLookAhead = 1 << 22;
  using Stops = std::array<bool, 256>;

  // Opens an existing regular file; a missing one is the failure "File not found". Its codeset
  // is found by the rule.
  static TextReader Open(const std::string& name, CodesetRule rule = {});
  // Reads an open descriptor (standard input) from where it stands, name naming it in the
  // failures; the descriptor stays open. A regular file is read as Open reads one; a pipe,
  // terminal, socket or device in order, its codeset found from what the first kStreamLookAhead
  // bytes from its first byte above 127 on hold. A directory is refused.
  static TextReader OpenDescriptor(int fd, const std::string& name, CodesetRule rule = {});
  explicit TextReader(std::string contents, CodesetRule rule = {});
  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();

  // Skips a UTF-8 byte-order mark when the file begins with one (an editor's mark, not text).
  void SkipByteOrderMark();

  // True when no character is left. A Ctrl-Z (26) ends the file, as on DOS.
  bool AtEnd();

  // Reads the next item:
  // - blanks, tabs and line feeds before it are skipped;
  // - a quoted item runs to the closing quote (commas and line ends inside belong to it; a
  //   doubled quote inside stands for one quote); blanks after it are skipped, then a comma, a
  //   CR with its LF, or a LF, ends it; any other character is left for the next item;
  // - any other item runs to the next comma (consumed) or CR (consumed with a following LF);
  //   trailing blanks are removed; a LF inside it, and a CR right after such a LF, are dropped;
  // - with lineFeedEndsItem (ORBECK.CFG, which a Linux editor writes with LF line ends) a LF
  //   is a line end as a CR is: it ends an item, follows a closing quote as a CR may, and is
  //   not skipped before an item, so an empty line is an empty item;
  // - zero bytes are dropped everywhere;
  // - starting an item with no character left is the failure "Input past end of file".
  std::string ReadListItem(bool lineFeedEndsItem = false);

  // Reads the next record of a comma-separated file (RFC 4180, as Python's csv reads it): the
  // items up to a line end that is not inside quotes. CR LF, LF and CR alone all end a line;
  // blank lines (nothing but blanks and tabs) are skipped. Each item: blanks and tabs before it
  // skipped; a quoted item runs to its closing quote (a doubled quote stands for one, commas
  // and line ends inside belong to it) and what follows the quote up to the comma or line end
  // is added to it; an unquoted item runs to the comma or line end, its trailing blanks
  // removed. Zero bytes are dropped. False when no record is left.
  // With another separator (SetSeparator) that stands for the comma; a tab separator is no
  // blank, so a line of tabs is a row of empty items.
  bool ReadRow(TextRow& row);
  // The separator ReadRow splits items at, a comma until set.
  void SetSeparator(char separator);

  // The next line that is not blank, as far as the chunk holds it, without its line end and
  // left to be read; the blank lines before it are consumed, as ReadRow skips them. Empty at
  // the end of the file. Valid until the next read from the reader.
  std::string_view LineAhead();

  // Reads the next line, its line end (CR LF, LF or CR) removed, zero bytes dropped and cut to
  // kMaxKeptLength; false when no line is left. The line is valid until the next read from the
  // reader (AtEnd and PeekCharacter leave it valid): most lines are views into the chunk, the
  // others (a line at the chunk's end, one with a zero byte in or after it) a copy.
  bool ReadLine(std::string_view& line) { return TakeLineInChunk(line) || ReadLineCopied(line); }

  // The next character, zero bytes skipped, or -1 at the end of the file; nothing is consumed.
  int PeekCharacter() { return Peek(); }

  // The line the next character stands on, from 1.
  long line() const { return line_; }

  // The codeset of the file's text, found by its CodesetRule: by the default rule UTF-8 when
  // the file starts with a byte-order mark, or is valid UTF-8 up to its end (or its first
  // Ctrl-Z) and holds a byte above 127; code page 437 otherwise. Until a byte above 127 is read
  // every character is the same in all; the first one decides, the rest of the file then
  // looked at ahead in chunks.
  TextCodeset codeset() const { return codeset_; }
  const CodesetFinding& codesetFinding() const { return finding_; }

 private:
  enum class ItemEnd { comma, lineEnd, fileEnd };

  // False when no byte is left.
  bool Fill() { return pos_ < buffer_.size() || Refill(); }
  // Reads the next chunk; throws when the line has gone on past kMaxLineLength.
  bool Refill();
  // Up to size bytes of the file from offset on, 0 at its end. A stream is read in order: bytes
  // read ahead (keep) wait in ahead_ for the reads at their offsets.
  std::size_t ReadAt(char* out, std::size_t size, long long offset, bool keep);
  // Decides codeset_ once a chunk holds a byte above 127; atFileStart when it is the first.
  void DecideCodeset(bool atFileStart);
  // Looks at buffer_ and the rest of the file after it as UTF-8, into finding_; the count of
  // its characters above 127 and of its stray bytes, and whether each character passed the
  // rule. Stops at the first stray byte or failed character unless the rule reads stray bytes.
  struct Utf8Look;
  void LookAtRest(Utf8Look& look);
  // Takes a UTF-16 byte-order mark off the file's first chunk and starts converting.
  void StartUtf16();
  // The bytes of a UTF-16 file just read into buffer_, as UTF-8; at the end of the file too.
  void ConvertUtf16(bool atEnd);
  static constexpr int kEnd = -1;
  // The next character, or kEnd at the end of the file. Inline: they run for every item.
  int Peek() {
    if (pos_ < buffer_.size() && buffer_[pos_] != '\0') return static_cast<unsigned char>(buffer_[pos_]);
    return PeekPastZeros();
  }
  int PeekPastZeros();  // steps over zero bytes and into the next chunk
  int Next() {
    const int c = Peek();
    if (c == kEnd) return c;
    ++pos_;
    if (c == '\r' || (c == '\n' && last_ != '\r')) ++line_;
    last_ = c;
    return c;
  }
  ItemEnd ReadRowItem(std::string& item, bool& quoteUnclosed);
  // Takes the most common row, one line wholly inside the chunk whose items are plain or quoted
  // without a doubled quote, line end or zero byte inside, as views into the chunk; false, with
  // nothing read, for any other row. A second reader of a row beside ReadRowItem: make bench
  // has orbeck import BOOK BOOK.ASC at 2.8 times its floor with ReadRowItem alone, 1.8 times
  // with this one first.
  bool TakeRowInChunk(TextRow& row);
  // Takes the most common line, wholly inside the chunk with no zero byte and a character that
  // is not a zero byte after its line end, as a view into the chunk; false, with nothing read,
  // for any other.
  bool TakeLineInChunk(std::string_view& line);
  // ReadLine for any other line: past zero bytes and into the next chunk, a copy where the
  // line is not wholly in one chunk.
  bool ReadLineCopied(std::string_view& line);
  // Appends the characters up to the next one of stops to text, as far as kMaxKeptLength
  // allows, zero bytes dropped; then consumes that stop and returns it, or kEnd at the end of
  // the file. Every stops table holds the line ends, so none is in the run.
  int TakeRun(std::string& text, const Stops& stops);

  // Whether c is skipped before an item: a blank, or a tab that does not separate items.
  bool SkippedBeforeItem(int c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }

  UniqueFd fd_;
  std::string name_;  // of the file, for its failures
  char separator_ = ',';
  Stops itemEnds_;  // the stops of an unquoted item: the separator and the line ends
  ChunkText buffer_;
  std::string lineCopy_;  // the last line ReadLine could not hand back as a view into buffer_
  std::size_t pos_ = 0;
  bool ended_ = false;  // nothing more comes from the file
  long long offset_ = 0;  // of the file's next chunk
  long long startOffset_ = 0;  // of its first
  TextCodeset codeset_ = TextCodeset::cp437;
  bool codesetDecided_ = false;
  CodesetRule rule_;
  CodesetFinding finding_;
  std::unique_ptr<CodesetConverter> fromUtf16_;  // for a file with a UTF-16 mark
  bool utf16Little_ = false;
  std::string utf16Carry_;  // bytes of a UTF-16 character the next chunk completes
  long line_ = 1;
  int last_ = -1;  // the character consumed last
  long chunkLine_ = 0;          // the line the last chunk was read on
  std::size_t lineChunks_ = 0;  // chunks read since, all on that line
  bool stream_ = false;         // the file is read in order, not at offsets
  std::string ahead_;           // of a stream: bytes read ahead, from aheadPos_ on not yet taken
  std::size_t aheadPos_ = 0;
};

}  // namespace orbeck
