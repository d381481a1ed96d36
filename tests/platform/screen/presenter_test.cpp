#include "platform/screen/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace orbeck {
namespace {

using namespace std::chrono_literals;

// A presenter writing into a list of frames, with a clock the test moves.
struct PresenterFixture {
  explicit PresenterFixture(int colours = 256) : PresenterFixture(AnsiControls(colours)) {}
  explicit PresenterFixture(TerminalControls controls)
      : presenter([this](std::string_view bytes) { frames.emplace_back(bytes); },
                  std::move(controls), [this] { return now; }) {
    presenter.Resize(25, 80);
  }
  // The frames sent by one Present call: "" when nothing was written.
  std::string Present(const VideoBuffer& buffer, long beeps = 0) {
    frames.clear();
    presenter.Present(buffer, beeps);
    EXPECT_LE(frames.size(), 1u) << "a frame goes out in one write";
    return frames.empty() ? "" : frames[0];
  }

  std::vector<std::string> frames;
  std::chrono::steady_clock::time_point now{};
  Presenter presenter;
};

TEST(Presenter, SendsOnlyWhatChanged) {
  PresenterFixture f;
  VideoBuffer buffer;
  for (Cell& cell : buffer.cells) cell.ch = '.';
  std::string first = f.Present(buffer);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(std::count(first.begin(), first.end(), '.'), 25 * 80);
  EXPECT_EQ(f.Present(buffer), "");

  buffer.at(5, 10).ch = 'X';
  EXPECT_EQ(f.Present(buffer), "\x1b[5;10HX\x1b[1;1H");

  // Neighbouring cells need no second move; the cursor is put back only where it shows.
  buffer.at(5, 11).ch = 'Y';
  buffer.at(5, 12).ch = 'Z';
  buffer.cursor.visible = false;
  EXPECT_EQ(f.Present(buffer), "\x1b[5;11HYZ\x1b[?25l");
  buffer.at(5, 13).ch = '!';
  EXPECT_EQ(f.Present(buffer), "!");

  // A cell rewritten with what the terminal already shows is not sent.
  buffer.at(5, 13).ch = '!';
  EXPECT_EQ(f.Present(buffer), "");
}

// The characters a terminal shows after it is sent frames of ASCII cells: cursor moves and
// characters land on the screen, ESC [ @ opens a blank cell at the cursor; renditions, cursor
// controls and bells change no cell. A character past column 80 fails, since the presenter
// never relies on the margin. A model that wraps at once moves to the next row as soon as a
// row's last column is written, and fails where that would scroll the screen.
class ScreenModel {
 public:
  explicit ScreenModel(bool wrapsAtOnce = false) : wrapsAtOnce_(wrapsAtOnce) {}

  void Apply(std::string_view frame) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      if (frame[i] == '\a') continue;
      if (frame[i] != '\x1b') {
        ASSERT_TRUE(row_ >= 1 && row_ <= 25 && col_ >= 1 && col_ <= 80)
            << "a character at " << row_ << ";" << col_;
        rows_[row_ - 1][col_ - 1] = frame[i];
        if (++col_ > 80 && wrapsAtOnce_) {
          ASSERT_LT(row_, 25) << "the bottom-right cell scrolled the screen";
          ++row_;
          col_ = 1;
        }
        continue;
      }
      const std::size_t end = frame.find_first_of("HJmlhq@", i + 2);
      ASSERT_NE(end, std::string_view::npos);
      const std::string params(frame.substr(i + 2, end - i - 2));
      if (frame[end] == 'H') std::sscanf(params.c_str(), "%d;%d", &row_, &col_);
      if (frame[end] == 'J') rows_.fill(std::string(80, ' '));
      if (frame[end] == '@') {
        std::string& row = rows_[row_ - 1];
        row.insert(static_cast<std::size_t>(col_ - 1), 1, ' ');
        row.resize(80);
      }
      i = end;
    }
  }
  const std::string& Row(int row) const { return rows_[row - 1]; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  bool wrapsAtOnce_;
  std::array<std::string, 25> rows_;
  int row_ = 0;
  int col_ = 0;
};

// Changes random cells in random rows, in runs and alone, at the ends of rows and across every
// boundary of the comparison in words.
void ChangeRandomCells(VideoBuffer& buffer, std::mt19937& random) {
  const int changes = std::uniform_int_distribution<>(0, 12)(random);
  for (int i = 0; i < changes; ++i) {
    const int row = std::uniform_int_distribution<>(1, 25)(random);
    const int col = std::uniform_int_distribution<>(1, 80)(random);
    const int run = std::uniform_int_distribution<>(1, 6)(random);
    for (int c = col; c < col + run && c <= 80; ++c) {
      buffer.at(row, c).ch = static_cast<std::uint8_t>('a' + random() % 26);
      if (random() % 4 == 0) buffer.at(row, c).attr = static_cast<std::uint8_t>(random() % 128);
    }
  }
  // The bottom-right cell, the one a terminal that wraps at once must not scroll with.
  if (random() % 3 == 0) buffer.at(25, 80).ch = static_cast<std::uint8_t>('a' + random() % 26);
}

// Random cells changed in random rows, in runs and alone, at the ends of rows and across every
// boundary of the comparison in words: after each frame the terminal shows the buffer.
TEST(Presenter, ChangedCellsLandWhereTheBufferHasThem) {
  PresenterFixture f;
  ScreenModel screen;
  VideoBuffer buffer;
  std::mt19937 random(12);
  for (int frame = 0; frame < 400; ++frame) {
    ChangeRandomCells(buffer, random);
    screen.Apply(f.Present(buffer));
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(screen.Row(row), buffer.RowText(row)) << "row " << row << " of frame " << frame;
    }
  }
}

// A terminal that wraps at once: every cell lands and the screen never scrolls; the
// bottom-right cell is pushed into place by an inserted one, or left as the clear left it
// where the terminal cannot insert.
TEST(Presenter, ATerminalThatWrapsAtOnceNeverScrolls) {
  for (const char* insert : {"\x1b[@", ""}) {
    TerminalControls controls = AnsiControls(256);
    controls.wrapsAtOnce = true;
    controls.insertOn = insert;
    PresenterFixture f(controls);
    ScreenModel screen(true);
    VideoBuffer buffer;
    for (Cell& cell : buffer.cells) cell.ch = '.';
    std::mt19937 random(7);
    for (int frame = 0; frame < 400; ++frame) {
      if (frame % 100 == 0) f.presenter.Repaint();
      ChangeRandomCells(buffer, random);
      screen.Apply(f.Present(buffer));
      for (int row = 1; row <= 25; ++row) {
        std::string want = buffer.RowText(row);
        if (row == 25 && *insert == '\0') want.back() = ' ';
        ASSERT_EQ(screen.Row(row), want) << "row " << row << " of frame " << frame
                                         << (*insert ? " with" : " without") << " insert";
      }
    }
  }
}

TEST(Presenter, ACursorThatCannotBeHiddenRestsInTheBottomLeftCorner) {
  TerminalControls controls = AnsiControls(256);
  controls.cursorHidden.clear();
  PresenterFixture f(controls);
  VideoBuffer buffer;
  buffer.cursor.visible = false;
  EXPECT_TRUE(f.Present(buffer).ends_with("\x1b[25;1H"));
  buffer.at(5, 10).ch = 'X';
  buffer.at(1, 80).ch = 'Y';
  EXPECT_EQ(f.Present(buffer), "\x1b[1;80HY\x1b[5;10HX\x1b[25;1H");
  EXPECT_EQ(f.Present(buffer), "");
  buffer.cursor = Cursor{10, 43, true, 6, 7};
  EXPECT_EQ(f.Present(buffer), "\x1b[10;43H\x1b[3 q\x1b[?25h");
  buffer.cursor.visible = false;
  EXPECT_EQ(f.Present(buffer), "\x1b[25;1H");
}

// Moves and renditions are made once and then reused: a cell changed again, after other cells
// and colours in between, is sent as it was the first time.
TEST(Presenter, ACellChangedAgainIsSentAsTheFirstTime) {
  PresenterFixture f;
  VideoBuffer buffer;
  buffer.cursor.visible = false;
  f.Present(buffer);
  buffer.at(9, 43) = Cell{'A', 0x0B};
  const std::string first = f.Present(buffer);
  EXPECT_EQ(first, "\x1b[9;43H\x1b[0;96;40mA");
  buffer.at(2, 5) = Cell{'q', 0x1E};
  EXPECT_EQ(f.Present(buffer), "\x1b[2;5H\x1b[0;93;44mq");
  buffer.at(9, 43) = Cell{'B', 0x0B};
  EXPECT_EQ(f.Present(buffer), "\x1b[9;43H\x1b[0;96;40mB");
  buffer.at(2, 5) = Cell{'r', 0x1E};
  EXPECT_EQ(f.Present(buffer), "\x1b[2;5H\x1b[0;93;44mr");
}

TEST(Presenter, MapsPcColoursAndGlyphs) {
  struct Row {
    std::uint8_t attr;
    int colours;
    const char* sgr;
  };
  const Row rows[] = {
      {0x1e, 256, "\x1b[0;93;44m"},    // yellow on blue
      {0x04, 256, "\x1b[0;31;40m"},    // red
      {0x06, 256, "\x1b[0;33;40m"},    // brown
      {0x31, 256, "\x1b[0;34;46m"},    // blue on cyan
      {0x8c, 256, "\x1b[0;91;40;5m"},  // blinking light red
      {0x1e, 8, "\x1b[0;1;33;44m"},    // bright as bold on 8 colours
      {0x70, 8, "\x1b[0;30;47m"},
      // Direct colour: the VGA palette's RGB; black and blue as the palette's own.
      {0x1e, kDirectColours, "\x1b[0;38;2;255;255;85;44m"},
      {0x0b, kDirectColours, "\x1b[0;38;2;85;255;255;40m"},
      {0x4f, kDirectColours, "\x1b[0;38;2;255;255;255;48;2;170;0;0m"},
      {0x76, kDirectColours, "\x1b[0;38;2;170;85;0;48;2;170;170;170m"},
      {0x81, kDirectColours, "\x1b[0;34;40;5m"},
  };
  for (const Row& row : rows) {
    PresenterFixture f(row.colours);
    VideoBuffer buffer;
    f.Present(buffer);
    buffer.at(3, 5) = Cell{'A', row.attr};
    EXPECT_EQ(f.Present(buffer), std::string("\x1b[3;5H") + row.sgr + "A\x1b[1;1H")
        << "attr " << int(row.attr) << " on " << row.colours << " colours";
  }

  PresenterFixture f;
  VideoBuffer buffer;
  f.Present(buffer);
  buffer.at(2, 1).ch = 0xc9;
  buffer.at(2, 2).ch = 0xcd;
  buffer.at(2, 3).ch = 1;
  buffer.at(2, 4).ch = 0;
  EXPECT_EQ(f.Present(buffer), "\x1b[2;1H╔═☺ \x1b[1;1H");  // byte 0 as a blank
}

TEST(Presenter, CursorShapeAndVisibility) {
  PresenterFixture f;
  VideoBuffer buffer;
  f.Present(buffer);
  buffer.cursor.startLine = 4;  // insert mode
  buffer.cursor.row = 10;
  buffer.cursor.col = 43;
  EXPECT_EQ(f.Present(buffer), "\x1b[10;43H\x1b[1 q");
  buffer.cursor.startLine = 6;  // overwrite mode
  EXPECT_EQ(f.Present(buffer), "\x1b[3 q");
  buffer.cursor.visible = false;
  EXPECT_EQ(f.Present(buffer), "\x1b[?25l");
  buffer.cursor.visible = true;
  EXPECT_EQ(f.Present(buffer), "\x1b[?25h");
}

TEST(Presenter, RingsTheBellOnceForEachNewBeep) {
  PresenterFixture f;
  VideoBuffer buffer;
  f.Present(buffer);
  EXPECT_EQ(f.Present(buffer, 2), "\a\a");
  EXPECT_EQ(f.Present(buffer, 2), "");
  EXPECT_EQ(f.Present(buffer, 3), "\a");
}

TEST(Presenter, SmallTerminalShowsTheNoticeAndAResizeRepaints) {
  PresenterFixture f;
  VideoBuffer buffer;
  buffer.at(1, 1).ch = 'T';
  f.Present(buffer);

  f.presenter.Resize(24, 80);
  std::string notice = f.Present(buffer);
  EXPECT_NE(notice.find(Presenter::kSizeNotice), std::string::npos);
  EXPECT_EQ(notice.find('T'), std::string::npos);
  buffer.at(1, 2).ch = 'U';
  EXPECT_EQ(f.Present(buffer), "");

  f.presenter.Resize(30, 100);
  std::string repaint = f.Present(buffer);
  EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(repaint.find("TU"), std::string::npos);
  EXPECT_NE(repaint.find("\x1b[?25h"), std::string::npos);
}

TEST(Presenter, ProgressFramesAtMostEvery50Milliseconds) {
  PresenterFixture f;
  VideoBuffer buffer;
  f.presenter.PresentProgress(buffer, 0);
  EXPECT_EQ(f.frames.size(), 1u);

  buffer.at(19, 40).ch = '1';
  f.now += 49ms;
  f.presenter.PresentProgress(buffer, 0);
  EXPECT_EQ(f.frames.size(), 1u);
  f.now += 1ms;
  f.presenter.PresentProgress(buffer, 0);
  ASSERT_EQ(f.frames.size(), 2u);
  EXPECT_EQ(f.frames[1], "\x1b[19;40H1\x1b[1;1H");
}

TEST(Presenter, LastScreenKeepsEveryRowInItsColours) {
  PresenterFixture f;
  VideoBuffer buffer;
  for (Cell& cell : buffer.cells) cell = Cell{' ', 14 + 16 * 1};  // yellow on blue
  buffer.at(1, 1).ch = 0xc9;
  buffer.at(1, 2) = Cell{'x', 11};  // light cyan on black
  std::string screen = f.presenter.LastScreen(buffer);
  const std::string start = "\x1b[0;93;44m╔\x1b[0;96;40mx\x1b[0;93;44m ";
  EXPECT_EQ(screen.substr(0, start.size()), start);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  // Each row is whole and ends with the colours reset; the next starts its colours afresh.
  std::string rowEnd = std::string(78, ' ') + "\x1b[0m\r\n\x1b[0;93;44m ";
  EXPECT_NE(screen.find(rowEnd), std::string::npos);
  EXPECT_EQ(screen.substr(screen.size() - 6), "\x1b[0m\r\n");
}

TEST(Presenter, MonochromeShowsWhatColourShowedAsAttributes) {
  struct Row {
    std::uint8_t attr;
    const char* sgr;
  };
  const Row rows[] = {
      {0x1e, "\x1b[0;1m"},    // yellow on blue (menu item): bright as bold
      {0x31, "\x1b[0;7m"},    // blue on cyan (light bar): reverse
      {0x74, "\x1b[0;7m"},    // red on grey (entry field): reverse
      {0x4f, "\x1b[0;1;7m"},  // white on red (entry field)
      {0x70, "\x1b[0;7m"},    // black on grey (status headings)
      {0x0b, "\x1b[0;1m"},    // light cyan on black
      {0x8c, "\x1b[0;1;5m"},  // blinking light red
  };
  for (const Row& row : rows) {
    PresenterFixture f(2);
    VideoBuffer buffer;
    f.Present(buffer);
    buffer.at(3, 5) = Cell{'A', row.attr};
    EXPECT_EQ(f.Present(buffer), std::string("\x1b[3;5H") + row.sgr + "A\x1b[1;1H")
        << "attr " << int(row.attr);
  }
}

TEST(Presenter, LineDrawingIsSwitchedOnlyWhereTheGlyphsChange) {
  TerminalControls controls = AnsiControls(8);
  controls.lineDrawingOn = "<ON>";
  controls.lineDrawingOff = "<OFF>";
  controls.glyphs = CodesetGlyphs("ANSI_X3.4-1968", "qqllxx");
  std::vector<std::string> frames;
  Presenter presenter([&](std::string_view bytes) { frames.emplace_back(bytes); }, controls);
  presenter.Resize(25, 80);
  VideoBuffer buffer;
  buffer.cursor.visible = false;
  presenter.Present(buffer, 0);
  buffer.at(2, 1).ch = 0xc9;  // ╔
  buffer.at(2, 2).ch = 0xcd;  // ═
  buffer.at(2, 3).ch = 'A';
  buffer.at(2, 4).ch = 0xb3;  // │
  buffer.at(2, 5).attr = 0x1e;
  buffer.at(2, 5).ch = 0xc4;  // ─ in a new colour, after which the set is not known
  presenter.Present(buffer, 0);
  EXPECT_EQ(frames.back(), "\x1b[2;1H<ON>lq<OFF>A<ON>x\x1b[0;1;33;44m<ON>q");
}

// A row as wide as a terminal that wraps at once has moved it to the next line: no line end
// after it, or every row would be followed by a blank one.
TEST(Presenter, LastScreenOnATerminalThatWrapsAtOnce) {
  TerminalControls controls = AnsiControls(256);
  controls.wrapsAtOnce = true;
  PresenterFixture f(controls);
  VideoBuffer buffer;
  for (Cell& cell : buffer.cells) cell = Cell{'x', 7};
  std::string screen = f.presenter.LastScreen(buffer);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 0);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 'x'), 25 * 80);
  EXPECT_EQ(screen.substr(0, 10 + 80 + 4 + 10),
            "\x1b[0;37;40m" + std::string(80, 'x') + "\x1b[0m\x1b[0;37;40m");
  f.presenter.Resize(25, 100);
  screen = f.presenter.LastScreen(buffer);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
}

TEST(Presenter, LastScreenIsCutToTheTerminalAndOwedBellsComeFirst) {
  PresenterFixture f;
  VideoBuffer buffer;
  for (Cell& cell : buffer.cells) cell = Cell{'x', 7};
  f.Present(buffer, 1);
  EXPECT_EQ(f.presenter.TakeBells(3), "\a\a");  // the first beep was rung with the frame
  EXPECT_EQ(f.presenter.TakeBells(3), "");
  f.presenter.Resize(25, 60);
  std::string screen = f.presenter.LastScreen(buffer);
  EXPECT_EQ(screen.substr(0, 10 + 60 + 6), "\x1b[0;37;40m" + std::string(60, 'x') + "\x1b[0m\r\n");
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 'x'), 25 * 60);
}

}  // namespace
}  // namespace orbeck
