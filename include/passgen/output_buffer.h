#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace passgen {

// Where output finally goes: standard output, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Writes all of `bytes` or throws Failure.
  virtual void write(std::span<const char> bytes) = 0;
};

// Collects output and hands it to a sink in large writes. It goes out when
// the buffer is full, when flush() is called (the input side calls it before
// it may wait for the user) and, for a terminal, at every line end.
class OutputBuffer {
 public:
  static constexpr std::size_t capacity = std::size_t{64} * 1024;

  struct Options {
    bool flush_each_line = false;
    std::string_view line_end = "\n";
  };

  OutputBuffer(ByteSink& sink, Options options);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void write(std::string_view text);
  void end_line();
  void flush();

  // Free space for at most `max` bytes (max > 0), flushing first if the
  // buffer is full; commit() then keeps the first `count` bytes of it.
  std::span<char> reserve(std::size_t max);
  void commit(std::size_t count);

 private:
  ByteSink& sink_;
  Options options_;
  // Not cleared when allocated: a short run then touches only the pages it
  // writes.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t high_water_ = 0;  // how much of buffer_ has ever held output
};

}  // namespace passgen
