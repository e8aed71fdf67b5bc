#pragma once

// Stand-ins for the random source and the standard streams, so units can be
// driven with fixed bytes and strings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "passgen/base/failure.h"
#include "passgen/random/byte_source.h"
#include "passgen/streams/input_buffer.h"
#include "passgen/streams/output_buffer.h"

namespace passgen::testing {

// The bytes whose 6-bit numbers, three bytes to four, run from 0 to 63:
// the default alphabet in order, then a number that is skipped.
inline std::vector<std::uint8_t> sextets_in_order() {
  std::vector<std::uint8_t> bytes;
  for (unsigned n = 0; n < 64; n += 4) {
    const unsigned group = n << 18U | (n + 1) << 12U | (n + 2) << 6U | (n + 3);
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(group >> 16U), static_cast<std::uint8_t>(group >> 8U),
                  static_cast<std::uint8_t>(group)});
  }
  return bytes;
}

// Hands out the given bytes in order, starting over when they run out.
class CyclicBytes final : public ByteSource {
 public:
  explicit CyclicBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void fill(std::span<std::uint8_t> out) override {
    ++fills;
    draws.push_back(out.size());
    while (!out.empty()) {
      const std::size_t count = std::min(out.size(), bytes_.size() - next_);
      std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), count, out.begin());
      next_ = (next_ + count) % bytes_.size();
      out = out.subspan(count);
    }
  }

  int fills = 0;
  std::vector<std::size_t> draws;  // the size of each fill

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// Bytes from a fixed-seed splitmix64: statistical tests on them give the
// same figures on every run.
class SplitMix final : public ByteSource {
 public:
  explicit SplitMix(std::uint64_t seed = 2023) : state_(seed) {}

  std::uint64_t drawn = 0;  // bytes handed out

  void fill(std::span<std::uint8_t> out) override {
    drawn += out.size();
    for (std::uint8_t& byte : out) {
      state_ += 0x9E3779B97F4A7C15U;
      std::uint64_t z = state_;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
      byte = static_cast<std::uint8_t>(z ^ (z >> 31));
    }
  }

 private:
  std::uint64_t state_;
};

// Succeeds `successes` times, then fails like a broken generator.
class FailingBytes final : public ByteSource {
 public:
  explicit FailingBytes(int successes = 0) : successes_(successes) {}

  void fill(std::span<std::uint8_t> out) override {
    if (successes_-- <= 0) {
      throw Failure("the random generator failed: test");
    }
    for (std::uint8_t& byte : out) {
      byte = 0;  // 'A'
    }
  }

 private:
  int successes_;
};

// Hands out 3, 255, 255 over and over (6-bit numbers 0, 63, 63, 63: an 'A'
// for every third byte, so that a password takes many draws) until
// `budget` bytes have gone,
// then fails like a broken generator: the draw that would go beyond it
// fails whole.
class BudgetedBytes final : public ByteSource {
 public:
  explicit BudgetedBytes(std::size_t budget) : left_(budget) {}

  void fill(std::span<std::uint8_t> out) override {
    if (out.size() > left_) {
      throw Failure("the random generator failed: test");
    }
    left_ -= out.size();
    for (std::uint8_t& byte : out) {
      byte = next_++ % 3 == 0 ? 3 : 255;
    }
  }

 private:
  std::size_t left_;
  std::size_t next_ = 0;
};

// Collects everything written, and can be told to fail.
class StringSink final : public ByteSink {
 public:
  void write(std::span<const char> bytes) override {
    if (fail) {
      throw Failure("cannot write standard output: test");
    }
    text.append(bytes.data(), bytes.size());
    ++writes;
  }

  std::string text;
  int writes = 0;
  bool fail = false;
};

// Answers each read with the next chunk, then with the end of input. At
// every read it notes what `seen` had received by then: what a person
// waiting at the terminal would see.
class ChunkReader final : public ByteReader {
 public:
  ChunkReader(std::vector<std::string> chunks, const StringSink& seen)
      : chunks_(std::move(chunks)), seen_(seen) {}

  std::size_t read(std::span<char> buffer) override {
    seen_at_read.push_back(seen_.text);
    if (next_ == chunks_.size()) {
      return 0;
    }
    std::string& chunk = chunks_[next_];
    const std::size_t count = std::min(buffer.size(), chunk.size());
    chunk.copy(buffer.data(), count);
    chunk.erase(0, count);
    if (chunk.empty()) {
      ++next_;
    }
    return count;
  }

  // Whether every chunk has been handed out.
  bool drained() const { return next_ == chunks_.size(); }

  std::vector<std::string> seen_at_read;

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  const StringSink& seen_;
};

}  // namespace passgen::testing
