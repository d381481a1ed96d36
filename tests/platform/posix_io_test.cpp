#include "platform/posix_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/failure.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

class PosixIoTest : public test::InTempDir {};

TEST_F(PosixIoTest, WriteAllAtPlacesEveryByteAtTheOffset) {
  WriteFile("F", "abcdefgh");
  int fd = ::open("F", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteAllAt(fd, "XY", 3), 0);
  EXPECT_EQ(WriteAllAt(fd, "Z", 10), 0);
  EXPECT_EQ(WriteAll(fd, "12"), 0);  // at the file position, still 0
  ::close(fd);
  EXPECT_EQ(ReadFile("F"), std::string("12cXYfgh\0\0Z", 11));
}

TEST_F(PosixIoTest, WriteErrorsAreReturnedAsErrno) {
  int fd = ::open("F", O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteAll(fd, "x"), EBADF);
  EXPECT_EQ(WriteAllAt(fd, "x", 0), EBADF);
  ::close(fd);
}

TEST(PosixIo, ErrorMessagesUseThePcWordingWhereItHasOne) {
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
    try {
      FailWithError(c.error);
      ADD_FAILURE() << "no failure for " << c.error;
    } catch (const PlatformFailure& failure) {
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

TEST(FileSystem, DirectoryOfAPath) {
  EXPECT_EQ(DirectoryOf("BOOK.ORK"), ".");
  EXPECT_EQ(DirectoryOf("books/BOOK.ORK"), "books");
  EXPECT_EQ(DirectoryOf("/BOOK.ORK"), "/");
  EXPECT_EQ(DirectoryOf("a/b/"), "a/b");
}

}  // namespace
}  // namespace orbeck
