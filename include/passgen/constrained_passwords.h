#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "passgen/generator.h"
#include "passgen/password_counts.h"
#include "passgen/password_maker.h"
#include "passgen/password_policy.h"
#include "passgen/random_pool.h"

namespace passgen {

// Passwords that must hold characters of given classes, or must not repeat
// a character too often, each allowed one exactly equally likely. For each
// length it picks the cheaper of two exact methods: drawing whole passwords
// of allowed characters until one meets the policy, which is quick when
// most do, or drawing an index below the exact count and building the
// password with that index, which takes the same time however few qualify.
// Passwords are built whole, so lengths are capped.
class ConstrainedPasswords final : public PasswordMaker {
 public:
  // Ready for lengths up to `longest` (at most longest_built_whole), and
  // for longer ones once length_for_bits() has reached them; its lengths()
  // are all those the policy allows.
  ConstrainedPasswords(RandomPool& pool, const PasswordPolicy& policy, std::uint32_t longest);
  ~ConstrainedPasswords() override;
  ConstrainedPasswords(const ConstrainedPasswords&) = delete;
  ConstrainedPasswords& operator=(const ConstrainedPasswords&) = delete;

  [[nodiscard]] LengthRange lengths() const override { return lengths_; }
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;

  enum class Method { retry, by_index };

  // Fills `password` with an allowed password of its size, by the method
  // that method_for() picks for its length, or by the one given.
  void fill(std::span<char> password);
  void fill(std::span<char> password, Method method);

  [[nodiscard]] Method method_for(std::uint32_t length) const;

 private:
  void fill_by_index(std::span<char> password);

  // The counts, extended to `length` (in lengths()) if they fall short.
  const PasswordCounts& counted(std::size_t length) const;

  RandomPool& pool_;
  PasswordGenerator characters_;
  std::size_t alphabet_size_;
  // Extending the counts changes no answer, only what is known, so the
  // const members may do it.
  mutable PasswordCounts counts_;
  LengthRange lengths_;
  std::vector<std::optional<Method>> methods_;  // by length, once chosen
  std::vector<char> password_;                  // the password being built
  std::vector<std::uint8_t> bytes_;             // the bytes of a drawn index
};

}  // namespace passgen
