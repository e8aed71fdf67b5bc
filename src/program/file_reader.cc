#include "passgen/program/file_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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
  // Read straight into the text, a block at a time: no second buffer to
  // touch and copy from.
  constexpr std::size_t block = std::size_t{64} * 1024;
  std::string text;
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + block);
    const std::size_t count = std::fread(text.data() + used, 1, block, file.get());
    text.resize(used + count);
    if (count > limit - used) {
      return ReadError{std::string("'").append(visible(path)).append("' is over ") +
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
