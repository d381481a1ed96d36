/*
 * Checks the write helpers on real file descriptors, and how DirectoryOf splits a path.
 */
#include "platform/files/posix_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/file_system.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

class PosixIoTest : public test::InTempDir {};

TEST_F(PosixIoTest, WriteAllAtPlacesEveryByteAtTheOffset) {
  WriteFile("F", "abcdefgh");
  int fd = ::open("F", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteAllAt(fd, "XY", 3), 0);
  // Offset 10 lies two bytes past the end of the 8-byte file; the gap reads back as zeros, giving
  // 11 bytes in all.
  EXPECT_EQ(WriteAllAt(fd, "Z", 10), 0);
  EXPECT_EQ(WriteAll(fd, "12"), 0);  // at the file position, still 0
  ::close(fd);
  EXPECT_EQ(ReadFile("F"), std::string("12cXYfgh\0\0Z", 11));
}

TEST_F(PosixIoTest, WriteErrorsAreReturnedAsErrno) {
  int fd = ::open("F", O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // The descriptor is read-only, so write fails with EBADF.
  EXPECT_EQ(WriteAll(fd, "x"), EBADF);
  EXPECT_EQ(WriteAllAt(fd, "x", 0), EBADF);
  ::close(fd);
}

TEST(FileSystem, DirectoryOfAPath) {
  EXPECT_EQ(DirectoryOf("BOOK.ORK"), ".");
  EXPECT_EQ(DirectoryOf("books/BOOK.ORK"), "books");
  EXPECT_EQ(DirectoryOf("/BOOK.ORK"), "/");
  // The part after the last slash is empty here.
  EXPECT_EQ(DirectoryOf("a/b/"), "a/b");
}

}  // namespace
}  // namespace orbeck
