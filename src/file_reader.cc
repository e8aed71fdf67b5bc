#include "passgen/file_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "passgen/visible_text.h"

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
  return {"cannot read '" + visible(path) + "': " + reason};
}

}  // namespace

std::variant<std::string, ReadError> read_file(const std::string& path, std::size_t limit) {
  // The C library's streams, which the C++ ones would only wrap: binary,
  // so that Windows changes no line end.
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the unique_ptr owns it
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return failed(path, errno);
  }
  std::string text;
  std::string block(std::size_t{64} * 1024, '\0');
  for (;;) {
    const std::size_t count = std::fread(block.data(), 1, block.size(), file.get());
    if (count > limit - text.size()) {
      return ReadError{std::string("'").append(visible(path)).append("' is over ") +
                       std::to_string(limit / (std::size_t{1024} * 1024)) + " MB"};
    }
    text.append(block, 0, count);
    if (count < block.size()) {
      if (std::ferror(file.get()) != 0) {
        return failed(path, errno);
      }
      return text;
    }
  }
}

}  // namespace passgen
