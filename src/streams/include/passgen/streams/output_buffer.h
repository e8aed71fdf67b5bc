#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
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
    // A person's terminal, which understands colours (a QR code's).
    bool terminal = false;
  };

  // The buffer is allocated without throwing: check allocated() before
  // using the object.
  OutputBuffer(ByteSink& sink, Options options);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void write(std::string_view text) {
    // Short texts (a word, a line end) mostly fit: copied here, without a
    // call into the C library.
    const std::size_t used = used_;
    if (text.size() <= capacity - used) {
      copy_bytes(buffer_.get() + used, text.data(), text.size());
      used_ = used + text.size();
      high_water_ = used_ > high_water_ ? used_ : high_water_;
      return;
    }
    write_in_pieces(text);
  }
  void end_line();

  // Writes `text` cut into lines of `length` bytes (length > 0), each with
  // a line end: what end_line() after each write() would do, a copy or two
  // a line.
  void write_lines(std::span<const char> text, std::size_t length);

  // Hands what is buffered to the sink and wipes it from the buffer, so
  // that no password lingers in memory while the program waits.
  void flush();

  [[nodiscard]] bool allocated() const { return buffer_ != nullptr; }

  // Where a line began, for take_back().
  struct Mark {
    std::size_t used = 0;
    std::uint64_t flushes = 0;
  };

  // Starts a line of at most `size` bytes that should go out whole or not
  // at all: when it fits in the buffer but not in what is free, what is
  // buffered is flushed first, so that none of the line goes out before
  // it is finished.
  Mark begin_line(std::size_t size);

  // Wipes and drops what was written since `mark`, if none of it has gone
  // out; returns whether it could. A line longer than the buffer has gone
  // out in part by the time it fails.
  bool take_back(Mark mark);

  // Writes a line made by `write_content`, of at most `most_bytes` bytes
  // before its line end. If making it fails, nothing of it is left in the
  // output when it fits in the buffer; a longer line has gone out in part,
  // and that part stays, without a line end.
  template <typename Content>
  void write_whole_line(std::uint64_t most_bytes, Content write_content) {
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(most_bytes + 2, std::numeric_limits<std::size_t>::max()));
    const Mark mark = begin_line(size);
    try {
      write_content();
    } catch (...) {
      take_back(mark);
      throw;
    }
    end_line();
  }

  // Free space for at most `max` bytes (max > 0), flushing first if the
  // buffer is full; commit() then keeps the first `count` bytes of it.
  std::span<char> reserve(std::size_t max);
  void commit(std::size_t count);

 private:
  void write_in_pieces(std::string_view text);

  // Copies up to 32 bytes as two fixed-size moves that overlap (a word is
  // 3 to 9 bytes, a line end 1 or 2, a passphrase a few dozen): a byte
  // loop or a call to memcpy costs several times as much for so few.
  static void copy_bytes(char* to, const char* from, std::size_t size) {
    if (size > 16 && size <= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8 && size <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size < 4) {
      for (std::size_t i = 0; i < size; ++i) {
        to[i] = from[i];
      }
    } else {
      std::memcpy(to, from, size);
    }
  }

  ByteSink& sink_;
  Options options_;
  // Not cleared when allocated: a short run then touches only the pages it
  // writes.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t high_water_ = 0;  // how much of buffer_ has held output since a flush
  std::uint64_t flushes_ = 0;
};

}  // namespace passgen
