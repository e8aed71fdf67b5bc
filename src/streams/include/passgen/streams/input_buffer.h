#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "passgen/streams/output_buffer.h"

namespace passgen {

// Where input comes from: standard input, or a string in tests.
class ByteReader {
 public:
  virtual ~ByteReader() = default;

  // Reads at least one byte into `buffer` and returns how many, or returns 0
  // at the end of input; throws Failure on a read error.
  virtual std::size_t read(std::span<char> buffer) = 0;
};

// Reads input in large blocks, one byte at a time for the parser. Before it
// asks the reader for more, which may wait for the user, it calls
// `before_wait` (if given) and then flushes the tied output, so every
// prompt and password is visible while the program waits.
class InputBuffer {
 public:
  static constexpr std::size_t capacity = std::size_t{64} * 1024;
  static constexpr int end = -1;

  // The buffer is allocated without throwing: check allocated() before
  // using the object.
  InputBuffer(ByteReader& reader, OutputBuffer& tied, std::function<void()> before_wait = {});

  [[nodiscard]] bool allocated() const { return buffer_ != nullptr; }

  // The next byte as 0-255 without using it up, or `end`.
  int peek() {
    if (next_ == filled_ && !refill()) {
      return end;
    }
    return static_cast<unsigned char>(buffer_[next_]);
  }

  // Uses up the byte that peek() returned; only valid when it was not `end`.
  void advance() { ++next_; }

  // Uses up everything up to and including the next line feed.
  void skip_line();

  // Whether what has been read but not used holds a whole answer: some
  // character other than a blank, then a line feed. When it does not, the
  // next answer is likely to need a read that waits.
  [[nodiscard]] bool holds_answer() const;

 private:
  bool refill();

  ByteReader& reader_;
  OutputBuffer& tied_;
  std::function<void()> before_wait_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only what was read is used
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace passgen
