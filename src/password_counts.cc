#include "passgen/password_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace passgen {

namespace {

constexpr std::size_t alphabet_sizes = 96;  // 0 to 95 characters

// The union of the requirements whose bits are set in `subset`.
CharSet union_of(const std::vector<CharSet>& required, std::uint32_t subset) {
  CharSet set;
  for (; subset != 0; subset &= subset - 1) {
    set = set | required[static_cast<std::size_t>(std::countr_zero(subset))];
  }
  return set;
}

}  // namespace

PasswordCounts::PasswordCounts(const PasswordPolicy& policy, std::uint32_t longest)
    : max_run_(policy.max_consecutive.value_or(std::numeric_limits<std::uint32_t>::max())),
      alphabet_size_(policy.allowed.size()),
      required_(essential_requirements(policy.allowed, policy.required)),
      all_met_(static_cast<std::uint32_t>((std::uint64_t{1} << required_.size()) - 1)),
      met_by_(128, 0) {
  for (const char c : policy.allowed.characters()) {
    std::uint32_t met = 0;
    for (std::size_t i = 0; i < required_.size(); ++i) {
      met |= required_[i].contains(c) ? std::uint32_t{1} << i : 0;
    }
    met_by_[static_cast<std::size_t>(c)] = met;
    const auto atom = std::ranges::find(atoms_, met, &Atom::met);
    if (atom == atoms_.end()) {
      atoms_.push_back({met, std::string(1, c)});
    } else {
      atom->characters += c;
    }
  }

  // Every alphabet size a term can have: the allowed characters outside
  // the union of some of the requirements.
  std::array<bool, alphabet_sizes> occurs{};
  for (std::uint32_t subset = 0; subset <= all_met_; ++subset) {
    occurs[alphabet_size_ - union_of(required_, subset).size()] = true;
  }
  runs_.resize(alphabet_sizes);
  for (std::size_t b = 1; b < alphabet_sizes; ++b) {
    if (occurs[b]) {
      runs_[b].emplace_back(1);  // E_b(0)
    }
  }
  terms_.resize(std::size_t{all_met_} + 1);
  terms_[0] = work_out_terms(0);
  extend(longest);
}

void PasswordCounts::extend(std::uint32_t longest) {
  // E_b(n) = sum of e_b(0..n), where e_b(0) = 1 and e_b(n) = (b - 1) s_b(n)
  // for the strings of n characters that start with a given character:
  // s_b(n) = e_b(n - 1) + ... + e_b(n - max_run), their first run being
  // 1 to max_run long. So E_b(n) = b E_b(n - 1) - (b - 1) E_b(n - 1 - max_run).
  Natural dropped;
  for (std::size_t b = 1; b < alphabet_sizes; ++b) {
    std::vector<Natural>& sums = runs_[b];
    if (sums.empty()) {
      continue;  // no term has this size
    }
    sums.reserve(std::size_t{longest} + 1);
    for (std::size_t n = sums.size(); n <= longest; ++n) {
      Natural& sum = sums.emplace_back(sums[n - 1]);
      sum *= b;
      if (n > max_run_) {
        dropped.wipe();
        dropped.add_product(sums[n - 1 - max_run_], b - 1);
        sum -= dropped;
      }
    }
  }
  longest_ = std::max(longest_, longest);
  // A quarter of a million numbers at most: with many requirements and
  // long passwords they would take too much memory, and are worked out
  // each time instead.
  const std::size_t endings = (std::size_t{all_met_} + 1) * (std::size_t{longest_} + 1);
  fresh_.clear();
  if (endings <= std::size_t{1} << 18) {
    fresh_.resize(endings);
  }
}

std::vector<PasswordCounts::Term> PasswordCounts::work_out_terms(std::uint32_t met) const {
  // Inclusion and exclusion over the requirements not met yet: the sign
  // of a subset is its parity, its term the strings that avoid its union.
  std::array<std::int64_t, alphabet_sizes> coefficients{};
  const std::uint32_t open = all_met_ & ~met;
  for (std::uint32_t subset = open;; subset = (subset - 1) & open) {
    const std::size_t size = alphabet_size_ - union_of(required_, subset).size();
    coefficients[size] += std::popcount(subset) % 2 == 0 ? 1 : -1;
    if (subset == 0) {
      break;
    }
  }
  // No string of one or more characters avoids every allowed one, so
  // size 0 never counts.
  std::vector<Term> terms;
  for (std::size_t size = 1; size < alphabet_sizes; ++size) {
    if (coefficients[size] != 0) {
      terms.push_back({size, coefficients[size]});
    }
  }
  return terms;
}

const std::vector<PasswordCounts::Term>& PasswordCounts::terms(std::uint32_t met) {
  std::optional<std::vector<Term>>& known = terms_[met];
  if (!known) {
    known = work_out_terms(met);
  }
  return *known;
}

Natural PasswordCounts::total(std::uint32_t length) const {
  // A first character of the b, then an ending that starts with any other
  // or repeats it at most max_run - 1 times: b (E_b(L-1) - E_b(L-1-max_run)).
  if (length == 0) {
    return Natural(all_met_ == 0 ? 1 : 0);  // the empty password meets no requirement
  }
  Natural positive;
  Natural negative;
  const std::uint32_t rest = length - 1;
  for (const Term& term : *terms_[0]) {
    const std::vector<Natural>& sums = runs_[term.size];
    const auto factor =
        static_cast<std::uint64_t>(term.coefficient < 0 ? -term.coefficient : term.coefficient);
    Natural& plus = term.coefficient > 0 ? positive : negative;
    Natural& minus = term.coefficient > 0 ? negative : positive;
    plus.add_product(sums[rest], factor * term.size);
    if (rest >= max_run_) {
      minus.add_product(sums[rest - max_run_], factor * term.size);
    }
  }
  positive -= negative;
  return positive;
}

void PasswordCounts::count_endings(std::uint32_t met, std::uint32_t repeats,
                                   std::uint32_t remaining, Natural& count) {
  // The ending may repeat the last character up to `repeats` times, then
  // starts afresh: E_b(r) - E_b(r - repeats - 1).
  positive_.wipe();
  negative_.wipe();
  for (const Term& term : terms(met)) {
    const std::vector<Natural>& sums = runs_[term.size];
    const auto factor =
        static_cast<std::uint64_t>(term.coefficient < 0 ? -term.coefficient : term.coefficient);
    Natural& plus = term.coefficient > 0 ? positive_ : negative_;
    Natural& minus = term.coefficient > 0 ? negative_ : positive_;
    plus.add_product(sums[remaining], factor);
    if (remaining > repeats) {
      minus.add_product(sums[remaining - repeats - 1], factor);
    }
  }
  positive_ -= negative_;
  count.wipe();
  count += positive_;
}

const Natural& PasswordCounts::fresh_endings(std::uint32_t met, std::uint32_t remaining) {
  if (fresh_.empty()) {
    count_endings(met, max_run_ - 1, remaining, fresh_scratch_);
    return fresh_scratch_;
  }
  std::optional<Natural>& known = fresh_[std::size_t{met} * (longest_ + 1) + remaining];
  if (!known) {
    count_endings(met, max_run_ - 1, remaining, fresh_scratch_);
    known = fresh_scratch_;
  }
  return *known;
}

void PasswordCounts::unrank(const Natural& index, std::span<char> password) {
  Natural rest = index;
  std::uint32_t met = 0;
  char last = 0;
  std::uint32_t run = 0;
  for (std::size_t position = 0; position < password.size(); ++position) {
    const auto remaining = static_cast<std::uint32_t>(password.size() - position - 1);
    char chosen = 0;
    for (const Atom& atom : atoms_) {
      const bool holds_last = atom.characters.find(last) != std::string::npos;
      // Endings after a character other than the last one, and after the
      // last one once more; the same when the limit is too far to matter.
      const Natural& fresh = fresh_endings(met | atom.met, remaining);
      const Natural* repeat = &fresh;
      if (holds_last && (run >= max_run_ || max_run_ - run - 1 < remaining)) {
        repeat_.wipe();
        if (run < max_run_) {
          count_endings(met | atom.met, max_run_ - run - 1, remaining, repeat_);
        }
        repeat = &repeat_;
      }
      block_.wipe();
      block_.add_product(fresh, atom.characters.size() - (holds_last ? 1 : 0));
      if (holds_last) {
        block_ += *repeat;
      }
      if (rest >= block_) {
        rest -= block_;
        continue;
      }
      for (const char c : atom.characters) {
        const Natural& count = c == last ? *repeat : fresh;
        if (rest < count) {
          chosen = c;
          break;
        }
        rest -= count;
      }
      break;
    }
    password[position] = chosen;
    run = chosen == last ? run + 1 : 1;
    last = chosen;
    met |= met_by_[static_cast<std::size_t>(chosen)];
  }
  rest.wipe();
  block_.wipe();
}

bool PasswordCounts::allows(std::span<const char> password) const {
  std::uint32_t met = 0;
  std::uint32_t run = 0;
  char last = 0;
  for (const char c : password) {
    met |= met_by_[static_cast<unsigned char>(c) & 0x7FU];
    run = c == last ? run + 1 : 1;
    last = c;
    if (run > max_run_) {
      return false;
    }
  }
  return met == all_met_;
}

}  // namespace passgen
