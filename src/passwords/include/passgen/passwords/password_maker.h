#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "passgen/passwords/generator.h"
#include "passgen/random/uniform_draws.h"
#include "passgen/rules/password_policy.h"
#include "passgen/streams/output_buffer.h"

namespace passgen {

// The lengths a maker can serve, from `shortest` to `longest`: characters
// for passwords, words for passphrases.
struct LengthRange {
  std::uint32_t shortest = 1;
  std::uint32_t longest = longest_length;

  [[nodiscard]] bool empty() const { return shortest > longest; }
  [[nodiscard]] bool contains(std::int64_t length) const {
    return length >= shortest && length <= longest;
  }
  bool operator==(const LengthRange&) const = default;
};

// Makes the passwords the settings ask for, every one that they allow
// equally likely, and knows how many there are.
class PasswordMaker {
 public:
  virtual ~PasswordMaker() = default;

  [[nodiscard]] virtual LengthRange lengths() const = 0;

  // log2 of the number of passwords of `length` it may make.
  [[nodiscard]] virtual double bits(std::uint32_t length) const = 0;

  // The shortest length whose number of passwords reaches 2^bits exactly,
  // if one in lengths() does.
  [[nodiscard]] virtual std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const = 0;

  // The length with the most passwords, for settings where none reaches
  // the strength sought.
  [[nodiscard]] virtual std::uint32_t strongest_length() const { return lengths().longest; }

  // Why there is no password of `length`, if there is none though
  // lengths() may hold it; nothing where it does not know better. A length
  // of 0 asks why there is none at any length, once lengths() is empty.
  [[nodiscard]] virtual std::optional<std::string> refusal(std::uint32_t /*length*/) const {
    return std::nullopt;
  }

  // What it draws from, where that is worth a line of -v; else empty.
  [[nodiscard]] virtual std::string drawn_from() const { return ""; }

  // Writes one password of `length` (in lengths()) to `out`, nothing else.
  virtual void write(std::uint32_t length, OutputBuffer& out) = 0;

  // Writes `count` passwords of `length`, one a line, each line whole or
  // not at all as OutputBuffer::write_whole_line() writes it.
  virtual void write_lines(std::uint32_t length, std::uint32_t count, OutputBuffer& out) {
    for (std::uint32_t i = 0; i < count; ++i) {
      out.write_whole_line(most_bytes(length), [&] { write(length, out); });
    }
  }

  // The most bytes write() can put out for `length`.
  [[nodiscard]] virtual std::uint64_t most_bytes(std::uint32_t length) const { return length; }

  // Wipes whatever making passwords left in the maker's memory that
  // depends on them (counts kept for their prefixes, say); called before
  // the program waits for input.
  virtual void forget() {}
};

// Passwords drawn character by character from the allowed ones, with
// nothing else to meet: streamed, at any length.
class StreamedPasswords final : public PasswordMaker {
 public:
  StreamedPasswords(UniformDraws& draws, const PasswordPolicy& policy);

  [[nodiscard]] LengthRange lengths() const override { return lengths_; }
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;
  void write_lines(std::uint32_t length, std::uint32_t count, OutputBuffer& out) override;
  void forget() override { generator_.forget(); }

 private:
  PasswordGenerator generator_;
  std::size_t alphabet_size_;
  LengthRange lengths_;
};

class PasswordCounts;

// The lengths a policy allows: its bounds, the cap on passwords built
// whole, and the lengths that no password meeting it has left out, found
// with `counts` of this policy. When it allows none, `longest` still says
// up to where there are none.
LengthRange allowed_lengths(const PasswordPolicy& policy, const PasswordCounts& counts);

// The maker for a policy: one that streams, or, for requirements and
// limits on repeats, one that builds each password whole. Its lengths()
// are all those the policy allows.
std::unique_ptr<PasswordMaker> make_character_maker(UniformDraws& draws,
                                                    const PasswordPolicy& policy);

}  // namespace passgen
