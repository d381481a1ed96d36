#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_io.h"
#include "platform/unique_fd.h"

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
};

// How the bytes of a text file are to be read.
enum class TextCodeset { cp437, utf8 };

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
  using Stops = std::array<bool, 256>;

  // Opens an existing regular file; a missing one is the failure "File not found".
  static TextReader Open(const std::string& name);
  explicit TextReader(std::string contents);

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
  bool ReadRow(TextRow& row);

  // Reads the next line, its line end (CR LF, LF or CR) removed, zero bytes dropped and cut to
  // kMaxKeptLength; false when no line is left. The line is valid until the next read from the
  // reader (AtEnd and PeekCharacter leave it valid): most lines are views into the chunk, the
  // others (a line at the chunk's end, one with a zero byte in or after it) a copy.
  bool ReadLine(std::string_view& line);

  // The next character, zero bytes skipped, or -1 at the end of the file; nothing is consumed.
  int PeekCharacter() { return Peek(); }

  // The line the next character stands on, from 1.
  long line() const { return line_; }

  // The codeset of the file's text: UTF-8 when the file starts with a UTF-8 byte-order mark, or
  // is valid UTF-8 up to its end (or its first Ctrl-Z) and holds a byte above 127; code page
  // 437 otherwise. Until a byte above 127 is read every character is the same in both; the
  // first one decides, the rest of the file then checked ahead in chunks.
  TextCodeset codeset() const { return codeset_; }

 private:
  enum class ItemEnd { comma, lineEnd, fileEnd };

  // False when no byte is left.
  bool Fill() { return pos_ < buffer_.size() || Refill(); }
  bool Refill();
  // Decides codeset_ once a chunk holds a byte above 127; atFileStart when it is the first.
  void DecideCodeset(bool atFileStart);
  // Whether buffer_ and the rest of the file after it are valid UTF-8.
  bool RestIsUtf8() const;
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
  // Appends the characters up to the next one of stops to text, as far as kMaxKeptLength
  // allows, zero bytes dropped; then consumes that stop and returns it, or kEnd at the end of
  // the file. Every stops table holds the line ends, so none is in the run.
  int TakeRun(std::string& text, const Stops& stops);

  UniqueFd fd_;
  std::string name_;  // of the file, for its failures
  ChunkText buffer_;
  std::string lineCopy_;  // the last line ReadLine could not hand back as a view into buffer_
  std::size_t pos_ = 0;
  bool ended_ = false;  // nothing more comes from the file
  long long offset_ = 0;  // of the file's next chunk
  TextCodeset codeset_ = TextCodeset::cp437;
  bool codesetDecided_ = false;
  long line_ = 1;
  int last_ = -1;  // the character consumed last
};

}  // namespace orbeck
