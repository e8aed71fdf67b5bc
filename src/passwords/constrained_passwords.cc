#include "passgen/passwords/constrained_passwords.h"

#include <algorithm>
#include <map>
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
      characters_(draws, policy.allowed, true),
      alphabet_(policy.allowed.characters()),
      max_consecutive_(policy.max_consecutive),
      counts_(policy),
      lengths_(allowed_lengths(policy, counts_)) {
  if (max_consecutive_) {
    runs_.emplace(runs_alone(policy));
  }
  const std::vector<CharSet> required = essential_requirements(policy.allowed, policy.required);
  std::size_t first = 0;
  for (std::size_t i = 0; i < required.size(); ++i) {
    all_met_ |= 1U << i;
    if (required[i].size() < required[first].size()) {
      first = i;
    }
  }
  first_bit_ = required.empty() ? 0 : 1U << first;
  std::map<std::uint32_t, std::uint8_t> class_by_met;
  for (const char c : alphabet_) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t met = 0;
    for (std::size_t i = 0; i < required.size(); ++i) {
      met |= required[i].contains(c) ? 1U << i : 0U;
    }
    met_[byte] = met;
    if ((met & first_bit_) == 0) {
      place_outside_[byte] = static_cast<std::uint8_t>(outside_first_++);
    }
    const auto [entry, added] =
        class_by_met.try_emplace(met, static_cast<std::uint8_t>(class_sizes_.size()));
    if (added) {
      class_sizes_.push_back(0);
    }
    class_of_[byte] = entry->second;
    place_in_class_[byte] = static_cast<std::uint8_t>(class_sizes_[entry->second]++);
  }
}

bool ConstrainedPasswords::keep(std::span<const char> candidate) {
  // Why what goes back is uniform and independent of all output: the
  // candidate's characters are independent and uniform over the allowed
  // ones. Given that none meets the first requirement, they are still
  // independent, each uniform over the characters outside it, and that
  // alone refuses the candidate. Given which requirements each character
  // meets, they are independent, each uniform over its class, and that
  // alone decides the other requirements.
  std::uint32_t met = 0;
  for (const char c : candidate) {
    met |= met_[static_cast<unsigned char>(c)];
  }
  if ((met & first_bit_) != first_bit_) {
    for (const char c : candidate) {
      draws_.give_back(place_outside_[static_cast<unsigned char>(c)], outside_first_);
    }
    return false;
  }
  if (met != all_met_) {
    for (const char c : candidate) {
      const auto byte = static_cast<unsigned char>(c);
      draws_.give_back(place_in_class_[byte], class_sizes_[class_of_[byte]]);
    }
    return false;
  }
  return !max_consecutive_ || counts_.allows(candidate);
}

bool ConstrainedPasswords::keep_without_repeats(std::span<const char> candidate) {
  // As keep(), for strings uniform over those without a character twice
  // in a row, each character uniform over all but the one before. Given
  // that none meets the first requirement, each is uniform over the
  // characters outside it but the one before; given the classes, each is
  // uniform over its class, but the one before when that is of the same
  // class. A character's place among those goes back.
  std::uint32_t met = 0;
  for (const char c : candidate) {
    met |= met_[static_cast<unsigned char>(c)];
  }
  if (met == all_met_) {
    return true;
  }
  const bool outside = (met & first_bit_) != first_bit_;
  unsigned last = 256;  // none yet
  for (const char c : candidate) {
    const auto byte = static_cast<unsigned char>(c);
    const bool after_same = last != 256 && (outside || class_of_[last] == class_of_[byte]);
    std::uint32_t place = outside ? place_outside_[byte] : place_in_class_[byte];
    std::uint32_t count = outside ? outside_first_ : class_sizes_[class_of_[byte]];
    if (after_same) {
      const std::uint32_t before = outside ? place_outside_[last] : place_in_class_[last];
      place -= place > before ? 1 : 0;
      --count;
    }
    draws_.give_back(place, count);
    last = byte;
  }
  return false;
}

double ConstrainedPasswords::bits_lost_retrying(std::uint32_t length, double log2_allowed,
                                                double log2_candidates,
                                                bool classes_given_back) const {
  // The one kept tells only that it qualifies: of its log2(candidates)
  // bits, log2(1 / share) are lost. A candidate refused for the first
  // requirement loses about log2(n / outside) a character; one refused
  // later loses at most which class each character is of, or everything
  // when nothing goes back.
  const auto n = static_cast<double>(alphabet_.size());
  const double log2_n = binary_log(n);
  const double share = binary_power(log2_allowed - log2_candidates);
  const double outside_share =
      first_bit_ == 0 ? 0.0 : binary_power(length * binary_log(outside_first_ / n));
  double class_bits = 0;
  for (const std::uint32_t size : class_sizes_) {
    class_bits += size / n * binary_log(n / size);
  }
  const double later_loss = classes_given_back ? class_bits : log2_n;
  const double lost = outside_share * length * binary_log(n / std::max(outside_first_, 1U)) +
                      std::max(0.0, 1 - share - outside_share) * length * later_loss;
  return log2_candidates - log2_allowed + lost / share;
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
  // Retrying is quicker than an index where enough candidates qualify,
  // but it must also spend few bits more than an index would: at most 5 %
  // of the password's own. Without repeats, strings drawn under that
  // limit give back all a refusal does not depend on; under a longer
  // limit they are drawn by index, costly, and used only where few
  // strings keep the limit.
  const double log2_allowed = counts_.total(length).log2();
  const double most_lost = 0.05 * log2_allowed;
  const bool one_in_a_row = max_consecutive_ && *max_consecutive_ == 1;
  if (one_in_a_row) {
    const double log2_runs = runs_->total(length).log2();
    if (retrying_pays(log2_allowed - log2_runs) &&
        bits_lost_retrying(length, log2_allowed, log2_runs, true) <= most_lost) {
      return Method::runs_then_retry;
    }
  }
  const double log2_strings = length * binary_log(static_cast<double>(alphabet_.size()));
  if (retrying_pays(log2_allowed - log2_strings) &&
      bits_lost_retrying(length, log2_allowed, log2_strings, !max_consecutive_) <= most_lost) {
    return Method::retry;
  }
  if (runs_ && !one_in_a_row && retrying_pays(log2_allowed - runs_->total(length).log2())) {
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
      } while (!keep(password));
      ++kept_;
      break;
    case Method::runs_then_retry:
      if (*max_consecutive_ == 1) {
        do {
          draw_runs(password);
        } while (!keep_without_repeats(password));
        break;
      }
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
  // make a candidate. Each is wiped once copied. A block holds a candidate
  // for each password kept so far, one at least: one password, refused
  // candidates and all, costs little more than its own characters, and a
  // run of them soon one mapping in many.
  constexpr std::size_t largest_block = 4096;
  if (password.size() > largest_block / 8) {
    characters_.fill(password);
    return;
  }
  if (password.size() > ahead_.size() - ahead_used_) {
    wipe(ahead_.data(), ahead_.size());
    ahead_.resize(std::min(largest_block, std::max<std::size_t>(kept_, 1) * password.size()));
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
  kept_ = 0;
  characters_.forget();
  counts_.forget();
  if (runs_) {
    runs_->forget();
  }
}

}  // namespace passgen
