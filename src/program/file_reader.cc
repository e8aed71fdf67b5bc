#include "passgen/program/file_reader.h"

#include <cerrno>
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

struct Closer {
  // Only read from: closing it cannot lose anything.
  void operator()(std::FILE* file) const {
    static_cast<void>(std::fclose(file));  // NOLINT(cppcoreguidelines-owning-memory)
  }
};

ReadError failed(const std::string& path, int error) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): passgen has one thread
  const std::string reason = std::strerror(error);
  return {"cannot read '" + visible_excerpt(path) + "': " + reason};
}

using File = std::unique_ptr<std::FILE, Closer>;

#ifndef _WIN32
// A FIFO that no program writes to would hold passgen in open() for ever.
// Opened without waiting, its first read tells: no byte and no error means
// no writer; EAGAIN, a writer that has not written yet, which is waited
// for as for any pipe. Bytes read here start `text`.
std::variant<File, ReadError> open_fifo(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // NOLINT(*-vararg)
  if (fd < 0) {
    return failed(path, errno);
  }
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the unique_ptr owns it
  File file(fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    close(fd);
    return failed(path, error);
  }
  text.resize(4096);
  const ssize_t count = read(fd, text.data(), text.size());
  text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count == 0) {
    return ReadError{"cannot read '" + visible_excerpt(path) +
                     "': a FIFO that no program writes to"};
  }
  if (count < 0 && errno != EAGAIN) {
    return failed(path, errno);
  }
  // NOLINTNEXTLINE(*-vararg): fcntl takes its flags so
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return failed(path, errno);
  }
  return file;
}
#endif

// The file at `path`, open for reading; a FIFO's first bytes may already
// be in `text`.
std::variant<File, ReadError> open_file(const std::string& path,
                                        [[maybe_unused]] std::string& text) {
#ifndef _WIN32
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
    return open_fifo(path, text);
  }
#endif
  // The C library's streams, which the C++ ones would only wrap: binary,
  // so that Windows changes no line end.
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the unique_ptr owns it
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return failed(path, errno);
  }
  return file;
}

}  // namespace

std::variant<std::string, ReadError> read_file(const std::string& path, std::size_t limit) {
  std::string text;
  auto opened = open_file(path, text);
  if (auto* problem = std::get_if<ReadError>(&opened)) {
    return std::move(*problem);
  }
  const File file = std::get<File>(std::move(opened));
  // Read straight into the text, a block at a time: no second buffer to
  // touch and copy from.
  constexpr std::size_t block = std::size_t{64} * 1024;
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + block);
    const std::size_t count = std::fread(text.data() + used, 1, block, file.get());
    text.resize(used + count);
    if (count > limit - used) {
      return ReadError{std::string("'").append(visible_excerpt(path)).append("' is over ") +
                       std::to_string(limit / (std::size_t{1024} * 1024)) + " MB"};
    }
    if (count < block) {
      if (std::ferror(file.get()) != 0) {
        return failed(path, errno);
      }
      return text;
    }
  }
}

}  // namespace passgen
