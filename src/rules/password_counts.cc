#include "passgen/rules/password_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace passgen {

namespace {

constexpr std::size_t alphabet_sizes = 96;  // 0 to 95 characters

// plus += |coefficient| * value, or minus, by the sign.
void add_signed(Natural& plus, Natural& minus, std::int64_t coefficient, const Natural& value,
                std::uint64_t factor) {
  const auto magnitude =
      static_cast<std::uint64_t>(coefficient < 0 ? -coefficient : coefficient) * factor;
  (coefficient > 0 ? plus : minus).add_product(value, magnitude);
}

}  // namespace

PasswordCounts::PasswordCounts(const PasswordPolicy& policy, std::size_t kept_endings)
    : max_run_(policy.max_consecutive.value_or(std::numeric_limits<std::uint32_t>::max())),
      alphabet_size_(policy.allowed.size()),
      required_(essential_requirements(policy.allowed, policy.required)),
      all_met_(static_cast<std::uint32_t>((std::uint64_t{1} << required_.size()) - 1)),
      met_by_(128, 0),
      kept_endings_(kept_endings) {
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
  // Requirements that share no character with one another are independent
  // in the inclusion and exclusion: the sum over subsets factors into one
  // small sum per group of requirements linked by shared characters.
  std::vector<std::size_t> group_of(required_.size());
  for (std::size_t r = 0; r < required_.size(); ++r) {
    group_of[r] = r;
  }
  const auto root = [&](std::size_t r) {
    while (group_of[r] != r) {
      r = group_of[r] = group_of[group_of[r]];
    }
    return r;
  };
  for (const Atom& atom : atoms_) {
    for (std::size_t r = 0; r < required_.size(); ++r) {
      if ((atom.met >> r & 1U) != 0) {
        group_of[root(r)] = root(static_cast<std::size_t>(std::countr_zero(atom.met)));
      }
    }
  }
  for (std::size_t r = 0; r < required_.size(); ++r) {
    const auto linked = std::ranges::find(linked_, root(r), [&](std::uint32_t group) {
      return root(static_cast<std::size_t>(std::countr_zero(group)));
    });
    if (linked == linked_.end()) {
      linked_.push_back(std::uint32_t{1} << r);
    } else {
      *linked |= std::uint32_t{1} << r;
    }
  }
  // Every alphabet size a term can have: the allowed characters outside
  // the union of some of the requirements, whichever are met.
  std::array<bool, alphabet_sizes> occurs{};
  occurs[0] = true;  // none avoided yet
  for (const std::uint32_t group : linked_) {
    std::array<bool, alphabet_sizes> avoided{};
    for (const auto& [count, coefficient] : avoided_by(group)) {
      avoided[count] = true;
    }
    std::array<bool, alphabet_sizes> sums{};
    for (std::size_t a = 0; a < alphabet_sizes; ++a) {
      for (std::size_t b = 0; occurs[a] && a + b < alphabet_sizes; ++b) {
        sums[a + b] = sums[a + b] || avoided[b];
      }
    }
    occurs = sums;
  }
  for (std::size_t avoided = 0; avoided + 1 < alphabet_sizes && avoided < alphabet_size_;
       ++avoided) {
    if (occurs[avoided]) {
      sizes_.insert(sizes_.begin(), alphabet_size_ - avoided);
    }
  }
  runs_.resize(alphabet_sizes);
  totals_ = work_out_terms(0);
}

SecretVector<std::pair<std::size_t, std::int64_t>> PasswordCounts::avoided_by(
    std::uint32_t subsets_of) const {
  // The subsets are visited in Gray code order, each one requirement more
  // or less than the one before, so the size of their union follows from
  // how many chosen requirements hold each atom.
  std::vector<std::size_t> open;
  for (std::uint32_t rest = subsets_of; rest != 0; rest &= rest - 1) {
    open.push_back(static_cast<std::size_t>(std::countr_zero(rest)));
  }
  std::array<std::int64_t, alphabet_sizes> coefficients{};
  // Sizes whose terms cancel are kept too: the constructor lists every
  // size a term can have from them, and once some of these requirements
  // are met, the terms left need not cancel.
  std::array<bool, alphabet_sizes> reached{};
  reached[0] = true;
  std::vector<std::uint32_t> holding(atoms_.size(), 0);  // chosen requirements, by atom
  std::size_t avoided = 0;  // characters in the union of the chosen ones
  std::int64_t sign = 1;
  coefficients[0] = 1;
  for (std::uint64_t step = 1; step < std::uint64_t{1} << open.size(); ++step) {
    const auto bit = static_cast<std::size_t>(std::countr_zero(step));
    const bool added = ((step ^ (step >> 1U)) >> bit & 1U) != 0;
    const std::uint32_t requirement = std::uint32_t{1} << open[bit];
    for (std::size_t atom = 0; atom < atoms_.size(); ++atom) {
      if ((atoms_[atom].met & requirement) == 0) {
        continue;
      }
      const std::size_t characters = atoms_[atom].characters.size();
      if (added) {
        avoided += holding[atom]++ == 0 ? characters : 0;
      } else {
        avoided -= --holding[atom] == 0 ? characters : 0;
      }
    }
    sign = -sign;
    coefficients[avoided] += sign;
    reached[avoided] = true;
  }
  SecretVector<std::pair<std::size_t, std::int64_t>> terms;
  for (std::size_t count = 0; count < alphabet_sizes; ++count) {
    if (reached[count]) {
      terms.emplace_back(count, coefficients[count]);
    }
  }
  return terms;
}

PasswordCounts::Terms PasswordCounts::work_out_terms(std::uint32_t met) {
  // Inclusion and exclusion over the requirements not met yet: the sign
  // of a subset is its parity, its term the strings that avoid its union.
  // By groups of linked requirements: the product of their sums, as
  // polynomials in the number of characters avoided.
  std::array<std::int64_t, alphabet_sizes> product{};
  product[0] = 1;
  std::size_t degree = 0;  // of the product so far
  for (const std::uint32_t group : linked_) {
    const std::uint32_t open = group & ~met;
    if (open == 0) {
      continue;
    }
    auto known = group_sums_.find(open);
    if (known == group_sums_.end()) {
      known = group_sums_.emplace(open, avoided_by(open)).first;
    }
    std::array<std::int64_t, alphabet_sizes> next{};
    std::size_t most = 0;
    for (const auto& [count, coefficient] : known->second) {
      for (std::size_t a = 0; a <= degree && a + count < alphabet_sizes; ++a) {
        next[a + count] += product[a] * coefficient;
      }
      most = std::max(most, count);
    }
    degree = std::min(degree + most, alphabet_sizes - 1);
    product = next;
  }
  std::array<std::int64_t, alphabet_sizes> coefficients{};
  for (std::size_t avoided = 0; avoided <= alphabet_size_; ++avoided) {
    coefficients[alphabet_size_ - avoided] = product[avoided];
  }
  // No string of one or more characters avoids every allowed one, so
  // size 0 never counts.
  Terms terms;
  for (std::size_t size = 1; size < alphabet_sizes; ++size) {
    if (coefficients[size] != 0) {
      terms.push_back({size, coefficients[size]});
    }
  }
  return terms;
}

const PasswordCounts::Terms& PasswordCounts::terms(std::uint32_t met) {
  const auto known = terms_.find(met);
  if (known != terms_.end()) {
    return known->second;
  }
  // A term list takes up to 1.5 KB; a few thousand are kept at most.
  if (terms_.size() >= kept_endings_ / 16) {
    terms_scratch_ = work_out_terms(met);
    return terms_scratch_;
  }
  return terms_.emplace(met, work_out_terms(met)).first->second;
}

void PasswordCounts::run_sums(std::size_t b, std::uint32_t n, Natural& at_n,
                              Natural& before) const {
  // E_b(n) = b E_b(n - 1) - (b - 1) E_b(n - 1 - max_run), E_b(0) = 1: a
  // string of n that starts with a character other than a given one has a
  // first run of 1 to max_run characters.
  const auto from_series = [&](std::uint32_t k) -> const Natural& { return runs_[b][k]; };
  if (n <= tabulated_ && !runs_[b].empty()) {
    at_n = from_series(n);
    before = n >= max_run_ ? from_series(n - max_run_) : Natural();
    return;
  }
  if (n < max_run_) {
    // No run can be too long yet: E_b(n) = b^n.
    at_n = Natural(1);
    for (std::uint32_t k = 0; k < n; ++k) {
      at_n *= b;
    }
    before = Natural();
    return;
  }
  // The last max_run + 1 values, in a ring.
  std::vector<Natural> ring(std::size_t{max_run_} + 1);
  ring[0] = Natural(1);
  Natural dropped;
  for (std::uint32_t k = 1; k <= n; ++k) {
    Natural next = ring[(k - 1) % ring.size()];
    next *= b;
    if (k > max_run_) {
      dropped.wipe();
      dropped.add_product(ring[(k - 1 - max_run_) % ring.size()], b - 1);
      next -= dropped;
    }
    ring[k % ring.size()] = std::move(next);
  }
  at_n = ring[n % ring.size()];
  before = ring[(n - max_run_) % ring.size()];
}

void PasswordCounts::tabulate(std::uint32_t length) {
  if (length <= tabulated_ && !runs_[sizes_.front()].empty()) {
    return;
  }
  Natural dropped;
  for (const std::size_t b : sizes_) {
    std::vector<Natural>& sums = runs_[b];
    if (sums.empty()) {
      sums.emplace_back(1);
    }
    sums.reserve(std::size_t{length} + 1);
    for (std::size_t n = sums.size(); n <= length; ++n) {
      Natural& sum = sums.emplace_back(sums[n - 1]);
      sum *= b;
      if (n > max_run_) {
        dropped.wipe();
        dropped.add_product(sums[n - 1 - max_run_], b - 1);
        sum -= dropped;
      }
    }
  }
  tabulated_ = std::max(tabulated_, length);
}

Natural PasswordCounts::total(std::uint32_t length) const {
  // A first character of the b, then an ending that starts with any other
  // or repeats it at most max_run - 1 times: b (E_b(L-1) - E_b(L-1-max_run)).
  if (length == 0) {
    return Natural(all_met_ == 0 ? 1 : 0);  // the empty password meets no requirement
  }
  Natural positive;
  Natural negative;
  Natural at_n;
  Natural before;
  for (const Term& term : totals_) {
    run_sums(term.size, length - 1, at_n, before);
    add_signed(positive, negative, term.coefficient, at_n, term.size);
    add_signed(negative, positive, term.coefficient, before, term.size);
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
    add_signed(positive_, negative_, term.coefficient, sums[remaining], 1);
    if (remaining > repeats) {
      add_signed(negative_, positive_, term.coefficient, sums[remaining - repeats - 1], 1);
    }
  }
  positive_ -= negative_;
  count.wipe();
  count += positive_;
}

const Natural& PasswordCounts::fresh_endings(std::uint32_t met, std::uint32_t remaining) {
  const std::uint64_t key = std::uint64_t{met} << 32U | remaining;
  if (const auto known = fresh_.find(key); known != fresh_.end()) {
    return known->second;
  }
  count_endings(met, max_run_ - 1, remaining, fresh_scratch_);
  if (fresh_.size() < kept_endings_) {
    return fresh_.emplace(key, fresh_scratch_).first->second;
  }
  return fresh_scratch_;
}

void PasswordCounts::unrank(const Natural& index, std::span<char> password) {
  if (password.empty()) {
    return;
  }
  tabulate(static_cast<std::uint32_t>(password.size()));
  Natural rest = index;
  std::uint32_t met = 0;
  char last = 0;
  std::uint32_t run = 0;
  for (std::size_t position = 0; position < password.size(); ++position) {
    const auto remaining = static_cast<std::uint32_t>(password.size() - position - 1);
    char chosen = 0;
    for (const Atom& atom : atoms_) {
      const bool holds_last = run > 0 && met_by_[static_cast<std::size_t>(last)] == atom.met;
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

bool meets_requirements_and_runs(std::span<const char> text, std::span<const std::uint32_t> met_by,
                                 std::uint32_t all_met, std::uint32_t max_run) {
  std::uint32_t met = 0;
  if (max_run >= text.size()) {
    // No run can be too long: only the requirements to check.
    for (const char c : text) {
      met |= met_by[static_cast<unsigned char>(c) & 0x7FU];
    }
    return met == all_met;
  }
  std::uint32_t run = 0;
  char last = 0;
  for (const char c : text) {
    met |= met_by[static_cast<unsigned char>(c) & 0x7FU];
    run = c == last ? run + 1 : 1;
    last = c;
    if (run > max_run) {
      return false;
    }
  }
  return met == all_met;
}

bool PasswordCounts::allows(std::span<const char> password) const {
  return meets_requirements_and_runs(password, met_by_, all_met_, max_run_);
}

void PasswordCounts::forget() {
  // The maps give their nodes back through the wiping allocator.
  fresh_.clear();
  terms_.clear();
  group_sums_.clear();
  terms_scratch_.clear();
  for (Natural* scratch : {&positive_, &negative_, &block_, &fresh_scratch_, &repeat_}) {
    scratch->wipe();
  }
}

}  // namespace passgen
