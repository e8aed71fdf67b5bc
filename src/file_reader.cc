#include "passgen/file_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "passgen/visible_text.h"

namespace passgen {

namespace {

struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }  // NOLINT(*-owning-memory)
};

ReadError failed(const std::string& path, int error) {
  return {"cannot read '" + visible(path) + "': " + std::strerror(error)};  // NOLINT(concurrency-mt-unsafe): one thread
}

}  // namespace

std::variant<std::string, ReadError> read_file(const std::string& path, std::size_t limit) {
  // The C library's streams, which the C++ ones would only wrap: binary,
  // so that Windows changes no line end.
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));  // NOLINT(cppcoreguidelines-owning-memory)
  if (!file) {
    return failed(path, errno);
  }
  std::string text;
  std::string block(std::size_t{64} * 1024, '\0');
  for (;;) {
    const std::size_t count = std::fread(block.data(), 1, block.size(), file.get());
    if (count > limit - text.size()) {
      return ReadError{std::string("'").append(visible(path)).append("' is over ") +
                       std::to_string(limit / (1024 * 1024)) + " MB"};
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
