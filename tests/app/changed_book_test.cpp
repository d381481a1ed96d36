// Another program changes the open book behind ORBECK's back: the next write of a record, or
// the commit of a rewrite, writes nothing, says so, and opens the book again as it now is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "support/book_builder.h"
#include "support/book_test.h"
#include "support/headless.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;
using test::BookBytes;
using test::NamedRecord;

class ChangedBook : public test::InTempDir {
 protected:
  struct OtherProgram {
    const char* what;
    std::function<void()> change;
    std::vector<AddressRecord> left;  // the book as the other program leaves it
    const char* reason;
  };

  const AddressRecord first = NamedRecord("Bob");  // out of order: a sort would change the book
  const AddressRecord second = NamedRecord("Ann", true);  // marked: a removal would too
  const AddressRecord cy = NamedRecord("Cy");
  const AddressRecord zed = NamedRecord("Zed");

  std::vector<OtherProgram> OtherPrograms() {
    return {
        {"appends a record",
         [this] { std::ofstream("FRIENDS.ORK", std::ios::binary | std::ios::app) << BookBytes({cy}); },
         {first, second, cy}, "FRIENDS.ORK was changed by another program"},
        {"truncates it", [] { fs::resize_file("FRIENDS.ORK", kRecordSize); }, {first},
         "FRIENDS.ORK was changed by another program"},
        {"deletes it", [] { fs::remove("FRIENDS.ORK"); }, {},
         "FRIENDS.ORK was moved or replaced by another program"},
        {"renames another file over it",
         [this] {
           WriteFile("OTHER", BookBytes({zed}));
           fs::rename("OTHER", "FRIENDS.ORK");
         },
         {zed}, "FRIENDS.ORK was moved or replaced by another program"},
    };
  }
};

TEST_F(ChangedBook, NothingIsWrittenTheUserIsToldAndTheBookIsOpenedAgain) {
  const struct {
    const char* command;
    const char* keys;
  } commands[] = {
      {"mark", "gc"},         // one record written in place
      {"sort", "f\r"},        // a rewrite, by first name
      {"removal", "p"},       // a rewrite without the marked record
  };
  for (const auto& command : commands) {
    for (const OtherProgram& other : OtherPrograms()) {
      SCOPED_TRACE(std::string(command.command) + " after another program " + other.what);
      WriteFile("FRIENDS.ORK", BookBytes({first, second}));
      test::PausePlatform platform;
      Program program;
      program.bookFileName = "FRIENDS.ORK";
      OpenBook(program);
      DrawMainScreen(platform.console());
      other.change();

      platform.AddKeys(command.keys);
      EXPECT_THROW(RunMainLoop(program, platform), ScriptExhausted);

      EXPECT_EQ(ReadFile("FRIENDS.ORK"), BookBytes(other.left));
      EXPECT_EQ(platform.atPause.Text(10, 40, 20), "Nothing was written:");
      // The reason whole, on the lines it needs, then the closing line.
      EXPECT_EQ(test::NoticeLines(platform.atPause, kNotice),
                std::string(other.reason) + " The book is opened again.");
      EXPECT_EQ(program.totalRecords, static_cast<int>(other.left.size()));
      EXPECT_EQ(program.currentRecord, other.left.empty() ? 0 : 1);
      if (!other.left.empty()) {
        EXPECT_EQ(TrimTrailingBlanks(platform.console().buffer().Text(4, 43, 10)),
                  other.left.front().Trimmed(Field::firstName));
      }
      // The book open again is the one behind the name, and writes reach it.
      EXPECT_TRUE(program.book.Holds("FRIENDS.ORK"));
      program.book.Write(program.totalRecords + 1, cy);
      EXPECT_EQ(program.book.RecordCount(), static_cast<int>(other.left.size()) + 1);
      program.book.Close();
      fs::remove("FRIENDS.ORK");
    }
  }
}

}  // namespace
}  // namespace orbeck
