#include "passgen/output_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "passgen/wipe.h"

namespace passgen {

OutputBuffer::OutputBuffer(ByteSink& sink, Options options)
    : sink_(sink), options_(options), buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}

// The buffer held passwords; they should not outlive it in freed memory.
// Reserved space counts too: a password that failed half-way lies there.
OutputBuffer::~OutputBuffer() { wipe(buffer_.get(), high_water_); }

void OutputBuffer::write_in_pieces(std::string_view text) {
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
  sink_.write({buffer_.get(), count});
}

std::span<char> OutputBuffer::reserve(std::size_t max) {
  if (used_ == capacity) {
    flush();
  }
  const std::size_t size = std::min(max, capacity - used_);
  high_water_ = std::max(high_water_, used_ + size);
  return {buffer_.get() + used_, size};
}

void OutputBuffer::commit(std::size_t count) { used_ += count; }

}  // namespace passgen
