#include "passgen/streams/input_buffer.h"

#include <algorithm>
#include <new>
#include <utility>

namespace passgen {

InputBuffer::InputBuffer(ByteReader& reader, OutputBuffer& tied, std::function<void()> before_wait)
    : reader_(reader),
      tied_(tied),
      before_wait_(std::move(before_wait)),
      buffer_(new (std::nothrow) char[capacity]) {}

void InputBuffer::skip_line() {
  // Scans block by block, so a line of any length takes constant memory.
  while (peek() != end) {
    const char* const first = buffer_.get() + next_;
    const char* const last = buffer_.get() + filled_;
    const char* const line_feed = std::find(first, last, '\n');
    if (line_feed != last) {
      next_ = static_cast<std::size_t>(line_feed - buffer_.get()) + 1;
      return;
    }
    next_ = filled_;
  }
}

bool InputBuffer::holds_answer() const {
  const char* const first = buffer_.get() + next_;
  const char* const last = buffer_.get() + filled_;
  const char* const answer = std::find_if(first, last, [](char c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f';
  });
  return std::find(answer, last, '\n') != last;
}

bool InputBuffer::refill() {
  // Once the input has ended it stays ended, even on a terminal where the
  // user could type on after Ctrl-D.
  if (ended_) {
    return false;
  }
  if (before_wait_) {
    before_wait_();
  }
  tied_.flush();
  next_ = 0;
  filled_ = reader_.read({buffer_.get(), capacity});
  ended_ = filled_ == 0;
  return !ended_;
}

}  // namespace passgen
