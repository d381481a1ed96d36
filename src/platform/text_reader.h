#pragma once

#include <string>

namespace orbeck {

// A text file opened for input and read one item at a time with ReadListItem: the reader of
// ORBECK.CFG and of the ASCII exchange format.
class TextReader {
 public:
  // Opens an existing file; a missing one is the failure "File not found".
  static TextReader Open(const std::string& name);
  explicit TextReader(std::string contents);

  // Skips a UTF-8 byte-order mark when the file begins with one (an editor's mark, not text).
  void SkipByteOrderMark();

  // True when no character is left. A Ctrl-Z (26) ends the file, as on DOS.
  bool AtEnd() const;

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

 private:
  int Peek() const;  // the next character, or -1 at the end of the file
  int Next();

  std::string data_;
  std::size_t pos_ = 0;
};

}  // namespace orbeck
