#include "passgen/streams/output_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "passgen/base/wipe.h"

namespace passgen {

OutputBuffer::OutputBuffer(ByteSink& sink, Options options)
    : sink_(sink), options_(options), buffer_(new (std::nothrow) char[capacity]) {}

// The buffer held passwords; they should not outlive it in freed memory.
// Reserved space counts too: a password that failed half-way lies there.
OutputBuffer::~OutputBuffer() { wipe(buffer_.get(), high_water_); }

OutputBuffer::Mark OutputBuffer::begin_line(std::size_t size) {
  if (size > capacity - used_ && size <= capacity) {
    flush();
  }
  return {used_, flushes_};
}

bool OutputBuffer::take_back(Mark mark) {
  if (mark.flushes != flushes_) {
    return false;
  }
  // Reserved space past the end counts: the characters of a password that
  // failed half-way may lie there.
  wipe(buffer_.get() + mark.used, high_water_ - mark.used);
  used_ = high_water_ = mark.used;
  return true;
}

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

void OutputBuffer::write_lines(std::span<const char> text, std::size_t length) {
  const std::string_view end = options_.line_end;
  for (std::size_t at = 0; at < text.size(); at += length) {
    const std::string_view line(text.data() + at, length);
    if (!options_.flush_each_line && line.size() + end.size() <= capacity - used_) {
      char* const to = buffer_.get() + used_;
      copy_bytes(to, line.data(), line.size());
      copy_bytes(to + line.size(), end.data(), end.size());
      used_ += line.size() + end.size();
      high_water_ = std::max(high_water_, used_);
      continue;
    }
    write(line);
    end_line();
  }
}

void OutputBuffer::flush() {
  if (used_ == 0) {
    wipe(buffer_.get(), std::exchange(high_water_, 0));
    return;
  }
  // Emptied first: after a failed write the program stops, and what could
  // not be written must not be offered again. Wiped either way, with any
  // reserved space that a failed password left written.
  const std::size_t count = std::exchange(used_, 0);
  ++flushes_;
  try {
    sink_.write({buffer_.get(), count});
  } catch (...) {
    wipe(buffer_.get(), std::exchange(high_water_, 0));
    throw;
  }
  wipe(buffer_.get(), std::exchange(high_water_, 0));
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
