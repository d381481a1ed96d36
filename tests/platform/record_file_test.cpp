/*
 * Exercises record access by number and the replacement of a whole file through a temporary one. A
 * replacement collects its writes while the target keeps its old contents; Commit puts the new
 * file in place and hands back what a RecordFile is built from, while destruction without Commit
 * discards it. Directory listings after each replacement test confirm that only the expected names
 * remain.
 */
#include "platform/record_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>

#include "platform/failure.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

namespace fs = std::filesystem;

std::array<char, kRecordSize> Filled(char c) {
  std::array<char, kRecordSize> bytes;
  bytes.fill(c);
  return bytes;
}

// Every name in the current directory, sorted, to show that no temporary file is left behind.
std::string Listing() {
  // Directory iteration has no specified order, so the set makes the text comparable with a fixed
  // string.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

class RecordFileTest : public test::InTempDir {};

TEST_F(RecordFileTest, WritesPastTheEndExtendTheFileWithZeros) {
  RecordFile file = RecordFile::Open("R.ORK");
  file.Write(3, Filled('c'));
  // Records count from 1: writing record 3 to an empty file gives exactly three records, the first
  // two zeros. Reading past the end, as with record 9, also yields zeros, while record 0 is
  // refused.
  EXPECT_EQ(file.Length(), 3 * kRecordSize);
  std::array<char, kRecordSize> out = Filled('x');
  file.Read(1, out);
  EXPECT_EQ(out, Filled('\0'));
  file.Read(3, out);
  EXPECT_EQ(out, Filled('c'));
  file.Read(9, out);
  EXPECT_EQ(out, Filled('\0'));
  EXPECT_THROW(file.Read(0, out), PlatformFailure);
}

TEST_F(RecordFileTest, DirectoryIsNotARecordFile) {
  fs::create_directory("D.ORK");
  EXPECT_THROW(RecordFile::Open("D.ORK"), PlatformFailure);
}

TEST_F(RecordFileTest, ReplacementTakesTheTargetsPlaceWithItsPermissionsAndLock) {
  WriteFile("BOOK.ORK", "old contents");
  fs::permissions("BOOK.ORK", fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read);
  RecordFile reader = RecordFile::Open("BOOK.ORK");
  ASSERT_TRUE(reader.TryLock());

  ReplacementFile replacement("BOOK.ORK");
  // This succeeds while reader still holds its lock on the target, so the two locks do not
  // conflict.
  ASSERT_TRUE(replacement.TryLock());
  const std::string big(70000, 'n');  // more than one gathered write
  replacement.Write(big);
  replacement.Write("tail");
  EXPECT_EQ(ReadFile("BOOK.ORK"), "old contents");  // untouched until the commit
  // The result stays in a named variable so that the lock is still held when the file is opened
  // again below. Closing reader first means that a refused lock there can only come from
  // committed.
  RecordFile committed(replacement.Commit());
  reader.Close();

  EXPECT_EQ(ReadFile("BOOK.ORK"), big + "tail");
  EXPECT_EQ(committed.Length(), 70004);
  EXPECT_EQ(fs::status("BOOK.ORK").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(RecordFile::Open("BOOK.ORK").TryLock());  // the lock came along
  EXPECT_EQ(Listing(), "BOOK.ORK ");
}

TEST_F(RecordFileTest, ReplacementFollowsASymbolicLinkAndKeepsIt) {
  fs::create_directory("real");
  WriteFile("real/BOOK.ORK", "old");
  fs::create_symlink("real/BOOK.ORK", "LINK.ORK");
  ReplacementFile replacement("LINK.ORK");
  replacement.Write("new");
  replacement.Commit();
  // The link itself survives, and the new contents go to the file it points to.
  EXPECT_TRUE(fs::is_symlink("LINK.ORK"));
  EXPECT_EQ(ReadFile("real/BOOK.ORK"), "new");
  EXPECT_EQ(Listing(), "LINK.ORK real ");
  EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "BOOK.ORK");
}

TEST_F(RecordFileTest, AbandonedReplacementLeavesTheTargetAndNoTemporaryFile) {
  WriteFile("BOOK.ORK", "old");
  {
    // The inner scope destroys the replacement before the checks, since its cleanup happens on
    // destruction.
    ReplacementFile replacement("BOOK.ORK");
    replacement.Write("never used");
  }
  EXPECT_EQ(ReadFile("BOOK.ORK"), "old");
  EXPECT_EQ(Listing(), "BOOK.ORK ");
}

}  // namespace
}  // namespace orbeck
