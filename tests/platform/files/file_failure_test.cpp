/*
 * Checks the wording of file errors at two levels: the short message for an errno value, and the
 * longer one RecordFile::Open gives, with the name and the cause added. The second kind is
 * provoked by real obstacles on disk, such as a dangling link, a FIFO or a directory without write
 * permission, and the exception's text is compared whole.
 */
#include "platform/files/file_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/failure.h"
#include "platform/files/record_file.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

class FileFailure : public test::InTempDir {};

TEST(FileErrorMessage, UsesThePcWordingWhereItHasOne) {
  struct Case {
    int error;
    const char* message;
  } cases[] = {
      {ENOSPC, "Disk full"},          {EDQUOT, "Disk full"},
      {ENOENT, "File not found"},     {EACCES, "Permission denied"},
      {EPERM, "Permission denied"},   {EROFS, "Permission denied"},
      {EISDIR, "Path/File access error"}, {ENOTDIR, "Path/File access error"},
      {EFBIG, "File too large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorMessage(c.error), c.message) << c.error;
    // FailWithError has to throw the very text that ErrorMessage returns; if it returns instead,
    // ADD_FAILURE reports it.
    try {
      FailWithError(c.error);
      ADD_FAILURE() << "no failure for " << c.error;
    } catch (const PlatformFailure& failure) {
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

// Opening a book says which file failed and why, not only the DOS message.
TEST_F(FileFailure, BookThatCannotBeOpenedIsNamedWithTheReason) {
  std::filesystem::create_directory("DIR.ORK");
  ASSERT_EQ(::mkfifo("PIPE.ORK", 0600), 0);
  // Neither the directory nor the file exists; the message has to quote the link's text as written
  // here.
  ASSERT_EQ(::symlink("gone/BOOK.ORK", "LINK.ORK"), 0);
  // A plain file, which FILE/X.ORK then uses as if it were a directory.
  WriteFile("FILE", "");
  struct Case {
    std::string name;
    std::string failure;
  };
  const Case cases[] = {
      // "orbeck /dev/x": the command line is upper-cased, and there is no /DEV.
      {"/DEV/X.ORK", "File not found: /DEV/X.ORK (no directory /DEV)"},
      {"LINK.ORK", "File not found: LINK.ORK (a link to gone/BOOK.ORK, which does not exist)"},
      {"DIR.ORK", "Path/File access error: DIR.ORK (a directory)"},
      {"PIPE.ORK", "Path/File access error: PIPE.ORK (a FIFO)"},
      {"FILE/X.ORK", "Path/File access error: FILE/X.ORK (a part of it is not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      RecordFile::Open(c.name);
      ADD_FAILURE() << "opened";
    } catch (const PlatformFailure& failure) {
      // Three of the cases share "Path/File access error", so only the part in brackets tells the
      // user which obstacle it was.
      EXPECT_EQ(failure.what(), c.failure);
    }
  }
}

TEST_F(FileFailure, PermissionDeniedSaysWhatWasDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied";
  std::filesystem::create_directory("locked");
  WriteFile("locked/OLD.ORK", "");
  ASSERT_EQ(::chmod("locked/OLD.ORK", 0), 0);
  // Comes last, since OLD.ORK could not be created once the directory has lost its write
  // permission.
  ASSERT_EQ(::chmod("locked", 0555), 0);
  // The handler compares the text and throws again; without the second throw EXPECT_THROW would
  // see no exception and fail.
  EXPECT_THROW(
      try { RecordFile::Open("locked/NEW.ORK"); } catch (const PlatformFailure& failure) {
        EXPECT_STREQ(failure.what(),
                     "Permission denied: locked/NEW.ORK (no permission to write in locked)");
        throw;
      },
      PlatformFailure);
  // OLD.ORK exists and is itself closed to everyone (mode 0), yet the message names the directory
  // as what refuses.
  EXPECT_THROW(
      try { RecordFile::Open("locked/OLD.ORK"); } catch (const PlatformFailure& failure) {
        EXPECT_STREQ(failure.what(),
                     "Permission denied: locked/OLD.ORK (no permission to write in locked)");
        throw;
      },
      PlatformFailure);
  ::chmod("locked", 0755);
}

}  // namespace
}  // namespace orbeck
