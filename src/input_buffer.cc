#include "passgen/input_buffer.h"

#include <algorithm>

namespace passgen {

InputBuffer::InputBuffer(ByteReader& reader, OutputBuffer& tied)
    : reader_(reader), tied_(tied), buffer_(capacity) {}

void InputBuffer::skip_line() {
  // Scans block by block, so a line of any length takes constant memory.
  while (peek() != end) {
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(next_);
    const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(filled_);
    const auto line_feed = std::find(first, last, '\n');
    if (line_feed != last) {
      next_ = static_cast<std::size_t>(line_feed - buffer_.begin()) + 1;
      return;
    }
    next_ = filled_;
  }
}

bool InputBuffer::refill() {
  // Once the input has ended it stays ended, even on a terminal where the
  // user could type on after Ctrl-D.
  if (ended_) {
    return false;
  }
  tied_.flush();
  next_ = 0;
  filled_ = reader_.read(buffer_);
  ended_ = filled_ == 0;
  return !ended_;
}

}  // namespace passgen
