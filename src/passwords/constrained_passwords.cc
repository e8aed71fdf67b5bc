#include "passgen/passwords/constrained_passwords.h"

#include <algorithm>
#include <string_view>

#include "passgen/numbers/binary_log.h"
#include "passgen/random/uniform_draws.h"

namespace passgen {

namespace {

// The same characters, with no requirement: only the limit on repeats.
PasswordPolicy runs_alone(const PasswordPolicy& policy) {
  PasswordPolicy runs = policy;
  runs.required.clear();
  return runs;
}

}  // namespace

ConstrainedPasswords::ConstrainedPasswords(UniformDraws& draws, const PasswordPolicy& policy)
    : draws_(draws),
      characters_(draws, policy.allowed),
      alphabet_(policy.allowed.characters()),
      max_consecutive_(policy.max_consecutive),
      counts_(policy),
      lengths_(allowed_lengths(policy, counts_)) {
  if (max_consecutive_) {
    runs_.emplace(runs_alone(policy));
  }
}

double ConstrainedPasswords::bits(std::uint32_t length) const {
  return counts_.total(length).log2();
}

std::optional<std::uint32_t> ConstrainedPasswords::length_for_bits(std::uint32_t bits) const {
  // The count reaches 2^bits when it has more than `bits` bits. There are
  // no more passwords than strings of allowed characters, so no length
  // below the one where those reach it can do. (A bound in floating point
  // does: one below it is surely short of it.)
  if (alphabet_.size() < 2) {
    return std::nullopt;
  }
  const double below = bits / binary_log(static_cast<double>(alphabet_.size())) - 1;
  const auto fewest = static_cast<std::uint32_t>(std::min(std::max(below, 0.0), 4.0e9));
  for (std::uint32_t length = std::max(lengths_.shortest, fewest); length <= lengths_.longest;
       ++length) {
    if (counts_.total(length).bit_length() > bits) {
      return length;
    }
  }
  return std::nullopt;
}

ConstrainedPasswords::Method ConstrainedPasswords::method_for(std::uint32_t length) const {
  const double log2_allowed = counts_.total(length).log2();
  if (retrying_pays(log2_allowed - length * binary_log(static_cast<double>(alphabet_.size())))) {
    return Method::retry;
  }
  if (runs_ && retrying_pays(log2_allowed - runs_->total(length).log2())) {
    return Method::runs_then_retry;
  }
  return Method::by_index;
}

void ConstrainedPasswords::fill(std::span<char> password) {
  // Choosing takes counts in big integers: once per length is enough.
  const std::size_t length = password.size();
  if (length >= methods_.size()) {
    methods_.resize(length + 1);
  }
  if (!methods_[length]) {
    methods_[length] = method_for(static_cast<std::uint32_t>(length));
  }
  fill(password, *methods_[length]);
}

void ConstrainedPasswords::fill(std::span<char> password, Method method) {
  // Every candidate is equally likely among those its method draws from,
  // so the first that meets the policy is uniform over those that do.
  switch (method) {
    case Method::retry:
      do {
        draw_any(password);
      } while (!counts_.allows(password));
      break;
    case Method::runs_then_retry:
      do {
        draw_runs(password);
      } while (!counts_.allows(password));
      break;
    case Method::by_index:
      if (counted_length_ != password.size() || counted_.is_zero()) {
        counted_length_ = static_cast<std::uint32_t>(password.size());
        counted_ = counts_.total(counted_length_);
      }
      draws_.index_below(counted_, index_, bytes_);
      counts_.unrank(index_, password);
      index_.wipe();
      break;
  }
}

void ConstrainedPasswords::draw_any(std::span<char> password) {
  // Characters are independent and uniform, so any that are next in line
  // make a candidate. Each is wiped once copied. The first block holds a
  // few candidates, each next one twice as many, as the pool draws: one
  // password costs little more than its own characters, a run of them one
  // mapping in many.
  constexpr std::size_t largest_block = 4096;
  if (password.size() > largest_block / 8) {
    characters_.fill(password);
    return;
  }
  if (password.size() > ahead_.size() - ahead_used_) {
    wipe(ahead_.data(), ahead_.size());
    ahead_.resize(std::min(largest_block, std::max(2 * ahead_.size(), 4 * password.size())));
    characters_.fill(ahead_);
    ahead_used_ = 0;
  }
  const std::span<char> drawn = std::span(ahead_).subspan(ahead_used_, password.size());
  std::copy(drawn.begin(), drawn.end(), password.begin());
  wipe(drawn.data(), drawn.size());
  ahead_used_ += drawn.size();
}

void ConstrainedPasswords::draw_runs(std::span<char> password) {
  if (*max_consecutive_ > 1) {
    draws_.index_below(runs_->total(static_cast<std::uint32_t>(password.size())), index_, bytes_);
    runs_->unrank(index_, password);
    index_.wipe();
    return;
  }
  // No character twice in a row: the first of all of them, each next one
  // of the others, every such string then exactly as likely as any other.
  const std::size_t size = alphabet_.size();
  std::size_t last = size;  // none yet
  for (char& c : password) {
    std::size_t next = draws_.below(last == size ? size : size - 1);
    next += last != size && next >= last ? 1 : 0;
    c = alphabet_[next];
    last = next;
  }
}

void ConstrainedPasswords::write(std::uint32_t length, OutputBuffer& out) {
  password_.resize(length);
  fill(password_);
  out.write(std::string_view(password_.data(), password_.size()));
  wipe(password_.data(), password_.size());
}

void ConstrainedPasswords::forget() {
  // Characters drawn ahead are dropped, as the pool drops its bytes: the
  // process may be copied while it waits.
  wipe(ahead_.data(), ahead_.size());
  ahead_.clear();
  ahead_used_ = 0;
  characters_.forget();
  counts_.forget();
  if (runs_) {
    runs_->forget();
  }
}

}  // namespace passgen
