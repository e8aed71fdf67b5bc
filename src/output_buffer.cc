#include "passgen/output_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "passgen/wipe.h"

namespace passgen {

OutputBuffer::OutputBuffer(ByteSink& sink, Options options)
    : sink_(sink), options_(options), buffer_(capacity) {}

// The buffer held passwords; they should not outlive it in freed memory.
OutputBuffer::~OutputBuffer() { wipe(buffer_.data(), buffer_.size()); }

void OutputBuffer::write(std::string_view text) {
  while (!text.empty()) {
    const std::span<char> space = reserve(text.size());
    std::memcpy(space.data(), text.data(), space.size());
    commit(space.size());
    text.remove_prefix(space.size());
  }
}

void OutputBuffer::end_line() {
  write(options_.line_end);
  if (options_.flush_each_line) {
    flush();
  }
}

void OutputBuffer::flush() {
  if (used_ == 0) {
    return;
  }
  // Emptied first: after a failed write the program stops, and what could
  // not be written must not be offered again.
  const std::size_t count = std::exchange(used_, 0);
  sink_.write({buffer_.data(), count});
}

std::span<char> OutputBuffer::reserve(std::size_t max) {
  if (used_ == capacity) {
    flush();
  }
  return {buffer_.data() + used_, std::min(max, capacity - used_)};
}

void OutputBuffer::commit(std::size_t count) { used_ += count; }

}  // namespace passgen
