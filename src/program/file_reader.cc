#include "passgen/program/file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

ReadError failed(const std::string& path, int error) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): passgen has one thread
  const std::string reason = std::strerror(error);
  return {"cannot read '" + visible_path(path) + "': " + reason};
}

ReadError too_large(const std::string& path, std::size_t limit) {
  return {std::string("'").append(visible_path(path)).append("' is over ") +
          std::to_string(limit / (std::size_t{1024} * 1024)) + " MB"};
}

// Reads the rest of a file into `text`, a block at a time, straight into
// the text: no second buffer to touch and copy from. `read_some` reads up
// to n bytes to p, and returns how many (0 at the end), or -1 with errno.
// Where `whole` says it fills each block until the end, a short block
// is the end.
template <typename ReadSome>
std::variant<std::string, ReadError> read_rest(const std::string& path, std::size_t limit,
                                               std::string text, std::size_t block, bool whole,
                                               ReadSome read_some) {
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + block);
    const auto count = read_some(text.data() + used, block);
    if (count < 0) {
      return failed(path, errno);
    }
    text.resize(used + static_cast<std::size_t>(count));
    if (text.size() > limit) {
      return too_large(path, limit);
    }
    if (count == 0 || (whole && static_cast<std::size_t>(count) < block)) {
      return text;
    }
    // A file that grew, or says it holds nothing but does (as the files
    // under /proc do): the rest in blocks of 64 KiB.
    block = std::max(block, std::size_t{64} * 1024);
  }
}

#ifdef _WIN32
struct Closer {
  // Only read from: closing it cannot lose anything.
  void operator()(std::FILE* file) const {
    static_cast<void>(std::fclose(file));  // NOLINT(cppcoreguidelines-owning-memory)
  }
};
#else
// Read with the system calls themselves: the C library's streams would
// only add a buffer, and the code and memory of their own to start.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);  // only read from: closing it cannot lose anything
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

ssize_t read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    const ssize_t count = read(fd, into, size);
    if (count >= 0 || errno != EINTR) {
      return count;
    }
  }
}
#endif

}  // namespace

std::variant<std::string, ReadError> read_file(const std::string& path, std::size_t limit) {
  // A block of 64 KiB, or the size of a regular file and one more byte to
  // see its end in one read.
  std::size_t block = std::size_t{64} * 1024;
#ifndef _WIN32
  struct stat status {};
  const bool known = stat(path.c_str(), &status) == 0;
  const bool fifo = known && S_ISFIFO(status.st_mode);
  // A FIFO that no program writes to would hold passgen in open() for
  // ever: opened without waiting, its first read tells. No byte and no
  // error means no writer; EAGAIN, a writer that has not written yet,
  // which is waited for as for any pipe.
  const Descriptor file(
      open(path.c_str(), O_RDONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0)));  // NOLINT(*-vararg)
  if (file.get() < 0) {
    return failed(path, errno);
  }
  std::string text;
  if (fifo) {
    text.resize(4096);
    const ssize_t count = read(file.get(), text.data(), text.size());
    if (count == 0) {
      return ReadError{"cannot read '" + visible_path(path) +
                       "': a FIFO that no program writes to"};
    }
    if (count < 0 && errno != EAGAIN) {
      return failed(path, errno);
    }
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    // NOLINTNEXTLINE(*-vararg): fcntl takes its flags so
    if (fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
      return failed(path, errno);
    }
  }
  // A regular file's read is short only at its end.
  const bool regular = known && S_ISREG(status.st_mode);
  if (regular && status.st_size >= 0 && static_cast<std::uintmax_t>(status.st_size) < limit) {
    block = static_cast<std::size_t>(status.st_size) + 1;
  }
  return read_rest(
      path, limit, std::move(text), block, regular,
      [&file](char* into, std::size_t size) { return read_some(file.get(), into, size); });
#else
  // Binary, so that Windows changes no line end.
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the unique_ptr owns it
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return failed(path, errno);
  }
  // fread fills each block until the end.
  return read_rest(path, limit, std::string(), block, true, [&file](char* into, std::size_t size) {
    const std::size_t count = std::fread(into, 1, size, file.get());
    return count == 0 && std::ferror(file.get()) != 0 ? std::ptrdiff_t{-1}
                                                      : static_cast<std::ptrdiff_t>(count);
  });
#endif
}

}  // namespace passgen
