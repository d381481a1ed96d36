/*
 * Checks that the write helpers put bytes at the right place and return 0 or an errno value. The
 * tests write through a raw descriptor, close it, then read the file back by name and compare
 * exact contents. Errors are provoked with a read-only descriptor and with a file size limit set
 * in a forked child. The last test covers taking the directory from a path.
 */
#include "platform/posix_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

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
  // Positioned writes leave the descriptor's offset alone, so this lands on bytes 0 and 1. Bytes 8
  // and 9, skipped by the write at 10, read back as zeros.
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

TEST_F(PosixIoTest, GatheredPiecesAreWrittenInOrderWhateverTheirNumber) {
  // More pieces than one system call takes, empty ones among them.
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(i % 7 == 0 ? "" : std::to_string(i) + ",");
  // These views point into texts, which must stay unchanged until the write is done.
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string expected;
  for (const std::string& text : texts) expected += text;
  int fd = ::open("F", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteAllGathered(fd, pieces), 0);
  EXPECT_EQ(WriteAllGathered(fd, {}), 0);
  ::close(fd);
  EXPECT_EQ(ReadFile("F"), expected);
}

TEST_F(PosixIoTest, AGatheredWriteTheFileTakesOnlyInPartReportsTheError) {
  const std::string first(300, 'a');
  const std::string second(300, 'b');
  const std::vector<std::string_view> pieces = {first, second};
  // The size limit applies to a whole process, so a child takes it and reports through its exit
  // status.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG instead of killing the
    // child. Of the 600 bytes, 450 fit: all 300 of the first piece and 150 of the second.
    rlimit limit{450, 450};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int fd = ::open("F", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::_exit(WriteAllGathered(fd, pieces) == EFBIG ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile("F"), first + std::string(150, 'b'));
}

TEST(FileSystem, DirectoryOfAPath) {
  EXPECT_EQ(DirectoryOf("BOOK.ORK"), ".");
  EXPECT_EQ(DirectoryOf("books/BOOK.ORK"), "books");
  EXPECT_EQ(DirectoryOf("/BOOK.ORK"), "/");
  EXPECT_EQ(DirectoryOf("a/b/"), "a/b");
}

}  // namespace
}  // namespace orbeck
