#include "platform/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/failure.h"
#include "platform/file_failure.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"

namespace orbeck {
namespace {

constexpr int kEnd = -1;
constexpr char kCtrlZ = 26;

}  // namespace

TextReader TextReader::Open(const std::string& name) {
  // Non-blocking, so that a FIFO or device of that name is refused below instead of waiting
  // for a writer; a regular file reads the same either way.
  const std::string resolved = ResolveFileName(name);
  UniqueFd fd(::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) FailOnFile(resolved, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) FailOnFile(resolved, errno);
  if (!S_ISREG(info.st_mode)) FailOnNonRegularFile(resolved, info.st_mode);
  std::string contents;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailOnFile(resolved, errno);
    if (n == 0) break;
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  return TextReader(std::move(contents));
}

TextReader::TextReader(std::string contents) : data_(std::move(contents)) {
  // Everything from the first Ctrl-Z on is past the end of the file.
  auto eof = data_.find(kCtrlZ);
  if (eof != std::string::npos) data_.resize(eof);
}

void TextReader::SkipByteOrderMark() {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (pos_ == 0 && std::string_view(data_).starts_with(kMark)) pos_ = kMark.size();
}

// Zero bytes are dropped, so a tail of them is no character left.
bool TextReader::AtEnd() const { return Peek() == kEnd; }

int TextReader::Peek() const {
  std::size_t p = pos_;
  while (p < data_.size() && data_[p] == '\0') ++p;
  return p < data_.size() ? static_cast<unsigned char>(data_[p]) : kEnd;
}

int TextReader::Next() {
  while (pos_ < data_.size() && data_[pos_] == '\0') ++pos_;
  return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_++]) : kEnd;
}

std::string TextReader::ReadListItem(bool lineFeedEndsItem) {
  if (AtEnd()) throw PlatformFailure("Input past end of file");
  // When a LF ends items it is a line end, not space: an empty line still yields an empty item.
  while (Peek() == ' ' || Peek() == '\t' || (Peek() == '\n' && !lineFeedEndsItem)) Next();

  std::string item;
  if (Peek() == '"') {
    Next();
    for (int c = Next(); c != kEnd; c = Next()) {
      if (c == '"') {
        if (Peek() != '"') break;
        Next();
      }
      item += static_cast<char>(c);
    }
    while (Peek() == ' ') Next();
    if (Peek() == ',') {
      Next();
    } else if (Peek() == '\r') {
      Next();
      if (Peek() == '\n') Next();
    } else if (Peek() == '\n') {
      // The line end of a file written on Linux. The next item would skip it anyway; taking it
      // here means the last line's end is not left over as the start of another record.
      Next();
    }
    return item;
  }

  for (int c = Next(); c != kEnd; c = Next()) {
    if (c == ',') break;
    if (c == '\r') {
      if (Peek() == '\n') Next();
      break;
    }
    if (c == '\n') {
      if (lineFeedEndsItem) break;
      if (Peek() == '\r') Next();
      continue;
    }
    item += static_cast<char>(c);
  }
  auto last = item.find_last_not_of(' ');
  item.erase(last == std::string::npos ? 0 : last + 1);
  return item;
}

}  // namespace orbeck
