#include "platform/devices/printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbeck {
namespace {

using namespace std::string_literals;

// Keeps each piece the job sends, and what had arrived when the job ended.
class RecordingJob : public PrinterJob {
 public:
  std::vector<std::string> sends;
  std::string atEnd;

 protected:
  void Send(std::string_view bytes) override { sends.emplace_back(bytes); }
  void EndJob() override {
    for (const std::string& piece : sends) atEnd += piece;
  }
};

TEST(PrinterJob, LineEndsAtColumn80WhateverPiecesTheTextComesIn) {
  struct Case {
    const char* name;
    std::vector<std::string> prints;  // Print calls, then one PrintLine()
    std::string expected;
  };
  const std::string x79(79, 'x');
  for (const Case& c : std::vector<Case>{
           {"short line", {"abc"}, "abc\r\n"},
           {"80 characters leave an empty line", {x79 + "y"}, x79 + "y\r\n\r\n"},
           {"split across calls", {x79, "yz"}, x79 + "y\r\nz\r\n"},
           {"CR starts the line again", {x79 + "\r" + x79 + "y"}, x79 + "\r" + x79 + "y\r\n\r\n"},
           {"LF moves no column", {"\n" + x79 + "yz"}, "\n" + x79 + "y\r\nz\r\n"},
           {"zero bytes are printable", {"a\0b"s}, "a\0b\r\n"s},
       }) {
    SCOPED_TRACE(c.name);
    RecordingJob job;
    for (const std::string& text : c.prints) job.Print(text);
    job.PrintLine();
    job.Finish();
    EXPECT_EQ(job.atEnd, c.expected);

    // The same with the last piece laid out by the caller in the job's buffer as a line.
    RecordingJob laidOut;
    for (std::size_t i = 0; i + 1 < c.prints.size(); ++i) laidOut.Print(c.prints[i]);
    const std::string& last = c.prints.back();
    PrinterJob::Lines lines = laidOut.StartLines(last.size() + 2);
    lines.EndLine(lines.out + last.copy(lines.out, last.size()));
    laidOut.EndLines(lines);
    laidOut.Finish();
    EXPECT_EQ(laidOut.atEnd, c.expected) << "laid out in place";
  }
}

TEST(PrinterJob, LinesLaidOutInOneRoomPrintAsLinesPrintedOneByOne) {
  // A line reaching column 80 is given its line ends where it stands, before the lines after
  // it are laid out: long lines between short ones, up to the room's worst case.
  const std::string x80(80, 'x');
  const std::vector<std::string> lines = {
      "short",
      x80,
      std::string(142, 'W'),
      "",
      x80 + "\r" + x80 + "\n" + x80,
      "zero\0and high \xb3\xdb bytes"s,
      std::string(239, 'y'),
      std::string(79, 'z'),
  };
  std::size_t room = 0;
  for (const std::string& line : lines) room += line.size() + 2;

  RecordingJob oneByOne;
  RecordingJob together;
  for (const std::string& line : lines) oneByOne.PrintLine(line);
  PrinterJob::Lines laidOut = together.StartLines(room);
  for (const std::string& line : lines) {
    laidOut.EndLine(laidOut.out + line.copy(laidOut.out, line.size()));
  }
  together.EndLines(laidOut);
  oneByOne.Finish();
  together.Finish();
  EXPECT_EQ(together.atEnd, oneByOne.atEnd);
  const std::string start = "short\r\n" + x80 + "\r\n\r\n" + std::string(80, 'W') + "\r\n";
  EXPECT_EQ(together.atEnd.substr(0, start.size()), start);
}

TEST(PrinterJob, GathersALongRunIntoFewSendsAllBeforeTheJobEnds) {
  RecordingJob job;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    job.PrintLine("line " + std::to_string(i));
    expected += "line " + std::to_string(i) + "\r\n";
  }
  job.Finish();
  EXPECT_EQ(job.atEnd, expected);
  EXPECT_LT(job.sends.size(), 10u) << "one send per line or so";
}

}  // namespace
}  // namespace orbeck
