#include "passgen/console/password_lines.h"

#include <limits>

namespace passgen {

namespace {

// Writes a line made by `write_content`, of at most `most_bytes` bytes
// before its line end. If making it fails, nothing of it is left in the
// output when it fits in the buffer; a longer line has gone out in part,
// and that part stays, without a line end.
template <typename Content>
void write_whole_line(OutputBuffer& out, std::uint64_t most_bytes, Content write_content) {
  const auto size = static_cast<std::size_t>(
      std::min<std::uint64_t>(most_bytes + 2, std::numeric_limits<std::size_t>::max()));
  const OutputBuffer::Mark mark = out.begin_line(size);
  try {
    write_content();
  } catch (...) {
    out.take_back(mark);
    throw;
  }
  out.end_line();
}

}  // namespace

void GPW(std::int32_t len, PasswordMaker& maker, OutputBuffer& out) {
  const std::uint32_t length = len > 0 ? static_cast<std::uint32_t>(len) : 0;
  write_whole_line(out, password_label.size() + maker.most_bytes(length), [&] {
    out.write(password_label);
    if (length > 0) {
      maker.write(length, out);
    }
  });
}

void write_password_lines(std::uint32_t length, std::uint32_t count, PasswordMaker& maker,
                          OutputBuffer& out) {
  for (std::uint32_t i = 0; i < count; ++i) {
    write_whole_line(out, maker.most_bytes(length), [&] { maker.write(length, out); });
  }
}

}  // namespace passgen
