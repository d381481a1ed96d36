#include "platform/files/text_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using namespace std::string_literals;

struct ItemsCase {
  std::string input;
  bool lineFeedEndsItem;
  std::vector<std::string> items;
  bool endsAfter;  // no character is left after the items
};

std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\0') out += "\\0";
    else if (c == 26) out += "^Z";
    else out += c;
  }
  return out;
}

TEST(ReadListItem, ReadsItemsAsTheTableSays) {
  const std::string longItem(5000, 'x');
  const ItemsCase cases[] = {
      {"305\r\nCOM1:\r\n", false, {"305", "COM1:"}, true},
      {"a,b, c  ,d\r\n", false, {"a", "b", "c", "d"}, true},
      {" \t\n  x", false, {"x"}, true},
      {"abc   \r\nnext", false, {"abc", "next"}, true},
      {"YES", false, {"YES"}, true},
      // Quoted items keep commas, blanks and line ends; the quotes are not part of the value.
      {"\"a, b\r\nc\",next", false, {"a, b\r\nc", "next"}, true},
      {"\"FR \"\r\nYES", false, {"FR ", "YES"}, true},
      {"\"q\"   ,r", false, {"q", "r"}, true},
      {"\"q\"  \r\nr", false, {"q", "r"}, true},
      {"\"q\"x,y", false, {"q", "x", "y"}, true},
      {"\"a\",\"b\"\n\"c\"\n", false, {"a", "b", "c"}, true},  // LF line ends
      {"\"say \"\"hi\"\"\",z", false, {"say \"hi\"", "z"}, true},
      {"\"open to the end", false, {"open to the end"}, true},
      // A LF inside an unquoted item, and a CR right after it, are dropped.
      {"ab\ncd\r\n", false, {"abcd"}, true},
      {"ab\n\rcd,e", false, {"abcd", "e"}, true},
      {"a\r\n\r\nb", false, {"a", "", "b"}, true},
      {"a,,b", false, {"a", "", "b"}, true},
      {"a\0b,\"c\0d\""s, false, {"ab", "cd"}, true},
      {"a,b\x1a,c", false, {"a", "b"}, true},
      {"a,b\r\n\x1a", false, {"a", "b"}, true},
      {"a,b\r\n\0\0"s, false, {"a", "b"}, true},  // zero bytes left are no characters
      {"305,COM1:\r\nFRIENDS", false, {"305", "COM1:", "FRIENDS"}, true},
      {"more,after", false, {"more"}, false},
      {longItem + ",y", false, {longItem, "y"}, true},
      // With LF line ends, a LF is a line end.
      {"305\nCOM1:\nFRIENDS\nYES\n", true, {"305", "COM1:", "FRIENDS", "YES"}, true},
      {"a\n\nb\n", true, {"a", "", "b"}, true},
      {"\"a\"\n\"b\"\n", true, {"a", "b"}, true},
      {"  x  \n,y", true, {"x", "", "y"}, true},
      {"a\r\nb\r\n", true, {"a", "b"}, true},
  };
  for (const ItemsCase& c : cases) {
    SCOPED_TRACE("input \"" + Shown(c.input) + "\"" + (c.lineFeedEndsItem ? " (LF ends)" : ""));
    TextReader reader(c.input);
    for (const std::string& item : c.items) {
      ASSERT_FALSE(reader.AtEnd());
      EXPECT_EQ(reader.ReadListItem(c.lineFeedEndsItem), item);
    }
    EXPECT_EQ(reader.AtEnd(), c.endsAfter);
  }
}

TEST(ReadListItem, StartingAnItemWithNothingLeftIsAFailure) {
  for (const std::string& input :
       {""s, "\x1a"s, "last\r\n"s, "last"s, "\"q\",\x1a junk"s, "last\r\n\0\0"s}) {
    SCOPED_TRACE("input \"" + Shown(input) + "\"");
    TextReader reader(input);
    for (int items = 0; !reader.AtEnd() && items < 3; ++items) reader.ReadListItem();
    ASSERT_TRUE(reader.AtEnd());
    EXPECT_EQ(test::FailureOf([&] { reader.ReadListItem(); }), "Input past end of file");
  }
}

class TextReaderFile : public test::InTempDir {};

TEST_F(TextReaderFile, OpensByNameIgnoringCaseAndRefusesMissingFilesAndDirectories) {
  WriteFile("orbeck.cfg", "305,COM1:");
  TextReader reader = TextReader::Open("ORBECK.CFG");
  EXPECT_EQ(reader.ReadListItem(), "305");
  EXPECT_EQ(reader.ReadListItem(), "COM1:");

  EXPECT_EQ(test::FailureOf([] { TextReader::Open("MISSING.ASC"); }),
            "File not found: MISSING.ASC (no such file)");
  std::filesystem::create_directory("FOLDER.ASC");
  EXPECT_EQ(test::FailureOf([] { TextReader::Open("FOLDER.ASC"); }),
            "Path/File access error: FOLDER.ASC (a directory)");
  // A FIFO with no writer is refused at once instead of hanging the program.
  ASSERT_EQ(::mkfifo("PIPE.ASC", 0600), 0);
  EXPECT_EQ(test::FailureOf([] { TextReader::Open("PIPE.ASC"); }),
            "Path/File access error: PIPE.ASC (a FIFO)");
}

// A file is read in chunks of 64 KB; the rows are the same wherever a chunk ends: inside a
// quoted item, at its closing or doubled quote, between a CR and its LF, at a zero byte.
TEST_F(TextReaderFile, RowsAreTheSameWhereverAChunkEnds) {
  const std::string row = "\"Ann Lee\",plain  ,\"say \"\"hi\"\"\",a\0b,\"two\r\nlines\"\r\n"s;
  const std::vector<std::string> items = {"Ann Lee", "plain", "say \"hi\"", "ab", "two\r\nlines"};
  const std::size_t rows = (1 << 16) / row.size() + 2;
  for (std::size_t shift = 0; shift <= row.size(); ++shift) {
    SCOPED_TRACE("first row of " + std::to_string(shift + 1) + " characters");
    std::string text = std::string(shift + 1, 'p') + "\n";
    for (std::size_t i = 0; i < rows; ++i) text += row;
    WriteFile("ROWS.CSV", text);
    TextReader reader = TextReader::Open("ROWS.CSV");
    TextRow read;
    ASSERT_TRUE(reader.ReadRow(read));
    for (std::size_t i = 0; i < rows; ++i) {
      ASSERT_TRUE(reader.ReadRow(read)) << "row " << i;
      ASSERT_EQ(std::vector<std::string>(read.items.begin(), read.items.end()), items) << "row " << i;
      ASSERT_EQ(read.line, static_cast<long>(2 + 2 * i)) << "row " << i;
    }
    EXPECT_FALSE(reader.ReadRow(read));
  }
}

// What ReadRow gives, row by row, for the whole text.
struct ReadRows {
  std::vector<std::vector<std::string>> items;
  std::vector<long> lines;
  std::vector<std::size_t> extraItems;
  std::vector<bool> quoteUnclosed;
  bool operator==(const ReadRows&) const = default;
};

ReadRows RowsOf(const std::string& text) {
  TextReader reader(text);
  ReadRows rows;
  TextRow row;
  while (reader.ReadRow(row)) {
    rows.items.emplace_back(row.items.begin(), row.items.end());
    rows.lines.push_back(row.line);
    rows.extraItems.push_back(row.extraItems);
    rows.quoteUnclosed.push_back(row.quoteUnclosed);
  }
  return rows;
}

// text with a zero byte (which the reader drops) before each of the characters in before.
std::string WithZeroBytesBefore(std::string_view text, std::string_view before) {
  std::string zeroed;
  for (char c : text) {
    if (before.find(c) != std::string_view::npos) zeroed += '\0';
    zeroed += c;
  }
  return zeroed;
}

// A row that stands on one line is taken in one step inside the chunk; any other is read item by
// item. Both give the same: the text is read as it is and once more with a zero byte (which is
// dropped) before every line feed, which leaves every row to the item by item reading.
TEST(TextReaderRows, RowsTakenWholeAreTheSameAsRowsReadItemByItem) {
  const std::string alphabet = "ab  \t,,\"\"\r\n\n\x82\xdb\0"s;
  std::minstd_rand next(12345);
  for (int sample = 0; sample < 2000; ++sample) {
    std::string text;
    const std::size_t length = next() % 120;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly items as an export writes them, quoted and separated, with stray bytes between.
      switch (next() % 4) {
        case 0: text += "\"" + std::string(next() % 5, 'q') + "\","; break;
        case 1: text += "\r\n"; break;
        default: text += alphabet[next() % alphabet.size()];
      }
    }
    ASSERT_EQ(RowsOf(text), RowsOf(WithZeroBytesBefore(text, "\n") + '\0')) << Shown(text);
  }
}

TEST(TextReaderRows, RowsOfAnExportedFileAreTakenAsWritten) {
  const std::string text =
      "\"Work\",\"Ann\",\"\",\"(305)555-1234\"\r\n"
      "  \"x\" ,plain  ,\t\"\"\r\n"
      "last,\"\"\"quoted\"\"\",\n"
      "no line end";
  const ReadRows rows = RowsOf(text);
  EXPECT_EQ(rows.items, (std::vector<std::vector<std::string>>{
                            {"Work", "Ann", "", "(305)555-1234"},
                            {"x", "plain", ""},
                            {"last", "\"quoted\"", ""},
                            {"no line end"}}));
  EXPECT_EQ(rows.lines, (std::vector<long>{1, 2, 3, 4}));
}

// What ReadLine gives for the whole text, each line with the line it stands on, as "3:text".
std::vector<std::string> LinesOf(TextReader& reader) {
  std::vector<std::string> lines;
  for (;;) {
    const long at = reader.line();
    std::string_view line;
    if (!reader.ReadLine(line)) return lines;
    const int next = reader.PeekCharacter();  // leaves the line valid
    lines.push_back(std::to_string(at) + ":" + std::string(line) + (next == ' ' ? "+" : ""));
  }
}

std::vector<std::string> LinesOf(const std::string& text) {
  TextReader reader(text);
  return LinesOf(reader);
}

TEST(TextReaderLines, EndAtCrLfLfOrCrAloneWithZeroBytesDropped) {
  EXPECT_EQ(LinesOf("a\r\nb\nc\rd"s), (std::vector<std::string>{"1:a", "2:b", "3:c", "4:d"}));
  EXPECT_EQ(LinesOf("\r\n\n\r\r\n"s), (std::vector<std::string>{"1:", "2:", "3:", "4:"}));
  EXPECT_EQ(LinesOf("a\0b\r\0\nc\n\0 d\n\0\0"s),
            (std::vector<std::string>{"1:ab", "2:c+", "3: d"}));
  EXPECT_EQ(LinesOf("one\r\ntwo\x1a\r\nthree"s), (std::vector<std::string>{"1:one", "2:two"}));
  EXPECT_EQ(LinesOf(""s), std::vector<std::string>{});
  // A line is cut to what is kept of it.
  const std::string longLine(TextReader::kMaxKeptLength + 10, 'x');
  EXPECT_EQ(LinesOf(longLine + "\r\nz\r\n"),
            (std::vector<std::string>{"1:" + longLine.substr(0, TextReader::kMaxKeptLength), "2:z"}));
}

// Most lines are handed back as views into the chunk; a line with a zero byte is read by the
// copying path. Both give the same: the text is read as it is and once more with a zero byte
// before every line end, which leaves every line to the copying path. The texts hold the
// control characters the chunk's search of line ends steps over (a tab, 1, 11, 12), the byte
// after them (14) and bytes above 127, in lines longer than its steps of eight bytes.
TEST(TextReaderLines, LinesTakenInTheChunkAreTheSameAsLinesCopied) {
  const std::string alphabet = "ab \t\x01\x0b\x0c\x0e\r\n\n\r\n\x82\x8d\xff\0"s;
  std::minstd_rand next(4321);
  for (int sample = 0; sample < 4000; ++sample) {
    std::string text;
    const std::size_t length = next() % 160;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly letters, so that many lines are longer than eight bytes.
      text += next() % 6 != 0 ? 'c' : alphabet[next() % alphabet.size()];
    }
    ASSERT_EQ(LinesOf(text), LinesOf(WithZeroBytesBefore(text, "\r\n"))) << Shown(text);
  }
}

// The lines are the same wherever a 64 KB chunk ends: inside a line, between a CR and its LF,
// right after a line end, in a line longer than a chunk, and in a last line with no line end.
TEST_F(TextReaderFile, LinesAreTheSameWhereverAChunkEnds) {
  const std::string lines = "crlf\r\nlf\ncr\r folded\r\n\r\n"s;
  const std::string longLine((1 << 16) + 100, 'L');
  std::string tail;
  for (int i = 0; i < 200; ++i) tail += lines;
  tail += longLine + "\r\n" + lines + "no end";
  for (std::size_t shift = 0; shift <= 2 * lines.size(); ++shift) {
    SCOPED_TRACE("first line of " + std::to_string(shift) + " characters");
    std::string text = std::string(shift, 'p') + "\r\n";
    while (text.size() < (1 << 16) - 3 * lines.size()) text += lines;
    text += tail;
    WriteFile("LINES.VCF", text);
    TextReader reader = TextReader::Open("LINES.VCF");
    ASSERT_EQ(LinesOf(reader), LinesOf(text));
  }
  // And the same as the lines counted out by hand.
  const std::vector<std::string> expected = LinesOf("x\r\n" + lines + longLine + "\nno end");
  ASSERT_EQ(expected.size(), 8u);
  EXPECT_EQ(expected[2], "3:lf");
  EXPECT_EQ(expected[3], "4:cr+");
  EXPECT_EQ(expected[4], "5: folded");
  EXPECT_EQ(expected[6], "7:" + longLine.substr(0, TextReader::kMaxKeptLength));
  EXPECT_EQ(expected[7], "8:no end");
}

// What a reader of the text through a pipe gives, a writer on the other end: its lines, then
// its codeset and the lines of its stray bytes.
struct PipeReading {
  std::vector<std::string> lines;
  TextCodeset codeset;
  std::vector<long> strayLines;
};

PipeReading ReadThroughAPipe(const std::string& text, CodesetRule rule) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&text, in = ends[1]] {
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(in, text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(in);
  });
  PipeReading reading;
  {
    TextReader reader = TextReader::OpenDescriptor(ends[0], "standard input", rule);
    reading.lines = LinesOf(reader);
    reading.codeset = reader.codeset();
    reading.strayLines = reader.codesetFinding().strayLines;
  }
  writer.join();
  ::close(ends[0]);
  return reading;
}

// A pipe is read in order, in chunks, as a file of the same bytes is read at offsets: the same
// lines and the same codeset, the text after the first byte above 127 looked at ahead.
TEST_F(TextReaderFile, APipeGivesWhatTheFileOfItsBytesGives) {
  std::string ascii;
  while (ascii.size() < 3 * (1 << 16)) ascii += "Ann,Lee,305-555-0100\r\n";
  const struct {
    std::string name;
    std::string text;
    CodesetRule rule;
    TextCodeset codeset;
  } kCases[] = {
      {"UTF-8 after three chunks", ascii + "Jos\xC3\xA9\n" + ascii, {}, TextCodeset::utf8},
      {"code page 437", ascii + "Jos\x82\n" + ascii, {}, TextCodeset::cp437},
      {"stray bytes", ascii + "Jos\xC3\xA9\n" + ascii + "Z\xFCrich\n", {nullptr, true},
       TextCodeset::utf8},
      {"Windows-1252", "Z\xFCrich\n" + ascii, {nullptr, true}, TextCodeset::windows1252},
      {"UTF-16", "\xFF\xFEJ\0\xE9\0\n\0"s, {}, TextCodeset::utf8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile("TEXT.CSV", c.text);
    TextReader file = TextReader::Open("TEXT.CSV", c.rule);
    const PipeReading piped = ReadThroughAPipe(c.text, c.rule);
    EXPECT_EQ(piped.lines, LinesOf(file));
    EXPECT_EQ(piped.codeset, c.codeset);
    EXPECT_EQ(file.codeset(), c.codeset);
    EXPECT_EQ(piped.strayLines, file.codesetFinding().strayLines);
  }
  EXPECT_EQ(ReadThroughAPipe("\xFF\xFEJ\0\xE9\0\n\0"s, {}).lines,
            std::vector<std::string>{"1:J\xC3\xA9"});
}

// A pipe's codeset is found from kStreamLookAhead bytes, which is all of it that is held: a
// stray byte past them is not seen, where the file of the same bytes is looked at to its end.
TEST_F(TextReaderFile, APipeIsLookedAtAheadOnlySoFar) {
  std::string text = "Jos\xC3\xA9\n";
  while (text.size() < TextReader::kStreamLookAhead + (1 << 17)) text += "Ann,Lee\n";
  text += "Jos\x82\n";
  WriteFile("TEXT.ASC", text);
  EXPECT_EQ(TextReader::Open("TEXT.ASC").codeset(), TextCodeset::cp437);
  const PipeReading piped = ReadThroughAPipe(text, {});
  EXPECT_EQ(piped.codeset, TextCodeset::utf8);
  EXPECT_EQ(piped.lines.front(), "1:Jos\xC3\xA9");
  EXPECT_EQ(piped.lines.back(), "#:Jos\x82"s.replace(0, 1, std::to_string(piped.lines.size())));
}

// A descriptor is read from where it stands; a regular file on it as Open reads one, a
// directory refused.
TEST_F(TextReaderFile, ADescriptorIsReadFromWhereItStands) {
  WriteFile("IN.CSV", "skip\nkeep\nthis\n");
  const int fd = ::open("IN.CSV", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
  {
    TextReader reader = TextReader::OpenDescriptor(fd, "standard input");
    EXPECT_EQ(LinesOf(reader), (std::vector<std::string>{"1:keep", "2:this"}));
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5) << "the descriptor itself is not moved";
  ::close(fd);

  std::filesystem::create_directory("FOLDER");
  const int folder = ::open("FOLDER", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(test::FailureOf([folder] { TextReader::OpenDescriptor(folder, "standard input"); }),
            "Path/File access error: standard input (a directory)");
  ::close(folder);
}

// A line that runs on past kMaxLineLength bytes after the chunk it starts in, zero bytes
// counted, fails the read: an endless one would be read for ever. One a chunk shorter is read.
TEST_F(TextReaderFile, ALineLongerThanTheLimitFailsTheRead) {
  const auto zeros = [](const char* name, std::size_t count, const std::string& after) {
    std::ofstream(name, std::ios::binary).close();
    std::filesystem::resize_file(name, count);  // a sparse file of zero bytes
    std::ofstream(name, std::ios::binary | std::ios::app) << after;
  };
  zeros("SHORT.VCF", TextReader::kMaxLineLength - (1 << 16), "a\nb\n");
  TextReader shorter = TextReader::Open("SHORT.VCF");
  EXPECT_EQ(LinesOf(shorter), (std::vector<std::string>{"1:a", "2:b"}));

  zeros("LONG.VCF", TextReader::kMaxLineLength + (1 << 16), "a\nb\n");
  TextReader longer = TextReader::Open("LONG.VCF");
  EXPECT_EQ(test::FailureOf([&longer] { LinesOf(longer); }),
            "LONG.VCF: line 1 is longer than 16 MiB, the longest line read");
  std::string item(TextReader::kMaxLineLength + (1 << 17), 'x');
  WriteFile("LONG.CSV", "a,b\n\"" + item + "\"\n");
  TextReader rows = TextReader::Open("LONG.CSV");
  TextRow row;
  ASSERT_TRUE(rows.ReadRow(row));
  EXPECT_EQ(test::FailureOf([&] { rows.ReadRow(row); }),
            "LONG.CSV: line 2 is longer than 16 MiB, the longest line read");
}

}  // namespace
}  // namespace orbeck
