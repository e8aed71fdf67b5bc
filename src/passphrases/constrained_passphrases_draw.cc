// The drawing of passphrases under rules, apart from the rest of the class:
// this runs once for every candidate and is compiled for speed, the rest
// (settings and messages) for size.
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

#include "passgen/base/failure.h"
#include "passgen/numbers/binary_log.h"
#include "passgen/passphrases/constrained_passphrases.h"
#include "passgen/random/uniform_draws.h"

namespace passgen {

void ConstrainedPassphrases::fill(std::uint32_t words, Method method,
                                  SecretVector<char>& passphrase) {
  if (counts_->total(words).is_zero()) {
    throw Failure(refusal(words).value_or("no passphrase meets these settings"));
  }
  // Written in place into room for the longest, then cut to size.
  passphrase.resize(most_bytes(words));
  std::size_t size = 0;
  const auto put_gap = [&](std::uint32_t gap) {
    const std::string& text = pieces_.gaps[gap];
    std::copy(text.begin(), text.end(), passphrase.begin() + static_cast<std::ptrdiff_t>(size));
    size += text.size();
  };
  const auto put_form = [&](std::uint32_t form) {
    size += pieces_.write_form(pieces_.form_id(form), passphrase.data() + size);
  };
  if (method == Method::retry) {
    // Every candidate is equally likely, so the first that qualifies is
    // uniform over those that do. A candidate overwrites the one before.
    if (!form_draws_) {
      form_draws_.emplace(draws_, static_cast<std::uint32_t>(pieces_.form_count()));
      gap_draws_.emplace(draws_, static_cast<std::uint32_t>(pieces_.gaps.size()));
    }
    choices_.resize(std::size_t{2} * words - 1);
    for (;;) {
      for (std::size_t at = 0; at < choices_.size(); ++at) {
        choices_[at] = at % 2 == 0 ? form_draws_->next() : gap_draws_->next();
      }
      if (refusals_ && !meets_by_classes(choices_)) {
        continue;
      }
      size = 0;
      for (std::size_t at = 0; at < choices_.size(); ++at) {
        if (at % 2 == 0) {
          put_form(choices_[at]);
        } else {
          put_gap(choices_[at]);
        }
      }
      // Classes that pass decide alone where no run can be too long.
      if ((refusals_ && !policy_.max_consecutive) ||
          counts_->allows(std::span(passphrase.data(), size))) {
        break;
      }
      if (!refusals_) {
        refusals_ = make_refusals(words);
        meets_by_classes(choices_);
      }
      // Else refused for a run too long: its text, which nothing gives
      // back, decided.
    }
    wipe(choices_.data(), choices_.size() * sizeof(std::uint32_t));
  } else {
    draws_.index_below(counts_->total(words), index_, bytes_);
    choices_.resize(std::size_t{2} * words - 1);
    counts_->unrank(index_, choices_);
    index_.wipe();
    for (std::size_t piece = 0; piece < choices_.size(); ++piece) {
      if (piece % 2 == 0) {
        put_form(choices_[piece]);
      } else {
        put_gap(choices_[piece]);
      }
    }
    wipe(choices_.data(), choices_.size() * sizeof(std::uint32_t));
  }
  wipe(passphrase.data() + size, passphrase.size() - size);
  passphrase.resize(size);
}

ConstrainedPassphrases::Refusals ConstrainedPassphrases::make_refusals(std::uint32_t words) const {
  // The requirements each character meets, a bit each.
  std::array<std::uint32_t, 256> met_by{};
  for (std::size_t i = 0; i < required_.size(); ++i) {
    for (const char c : required_[i].characters()) {
      met_by[static_cast<unsigned char>(c)] |= 1U << i;
    }
  }
  const auto met_in = [&](std::string_view text) {
    std::uint32_t met = 0;
    for (const char c : text) {
      met |= met_by[static_cast<unsigned char>(c)];
    }
    return met;
  };
  std::vector<std::uint32_t> form_met(pieces_.form_count());
  std::vector<std::uint32_t> form_size(pieces_.form_count());
  for (std::size_t form = 0; form < form_met.size(); ++form) {
    const std::string text = pieces_.form(pieces_.form_id(form));
    form_met[form] = met_in(text);
    form_size[form] = static_cast<std::uint32_t>(text.size());
  }
  std::vector<std::uint32_t> gap_met(pieces_.gaps.size());
  std::vector<std::uint32_t> gap_size(pieces_.gaps.size());
  for (std::size_t gap = 0; gap < gap_met.size(); ++gap) {
    gap_met[gap] = met_in(pieces_.gaps[gap]);
    gap_size[gap] = static_cast<std::uint32_t>(pieces_.gaps[gap].size());
  }
  // The requirement that a candidate misses most often: the one whose
  // share of pieces without it, raised to their number, is largest.
  // (In logarithms; a piece kind that always meets it makes -infinity.)
  std::uint32_t first = required_.empty() ? 0 : 1;
  double most_missed = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < required_.size(); ++i) {
    const auto log2_without = [&](const std::vector<std::uint32_t>& met) {
      return binary_log(
          static_cast<double>(std::count_if(met.begin(), met.end(),
                                            [&](std::uint32_t m) { return (m >> i & 1U) == 0; })) /
          static_cast<double>(met.size()));
    };
    const double missed =
        words * log2_without(form_met) + (words > 1 ? (words - 1) * log2_without(gap_met) : 0.0);
    if (missed > most_missed) {
      most_missed = missed;
      first = 1U << i;
    }
  }
  const auto places = [&](const std::vector<std::uint32_t>& met,
                          const std::vector<std::uint32_t>& sizes) {
    Refusals::Places places;
    places.outside.resize(met.size(), Refusals::met);
    places.class_of.resize(met.size());
    places.place_in_class.resize(met.size());
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint16_t> classes;
    for (std::size_t piece = 0; piece < met.size(); ++piece) {
      if ((met[piece] & first) == 0) {
        places.outside[piece] = static_cast<std::uint16_t>(places.outside_count++);
      }
      const auto [entry, added] =
          classes.try_emplace(std::pair{met[piece], sizes[piece]},
                              static_cast<std::uint16_t>(places.class_sizes.size()));
      if (added) {
        places.class_sizes.push_back(0);
      }
      if (added) {
        places.class_met.push_back(met[piece]);
        places.class_length.push_back(sizes[piece]);
      }
      places.class_of[piece] = entry->second;
      places.place_in_class[piece] =
          static_cast<std::uint16_t>(places.class_sizes[entry->second]++);
    }
    return places;
  };
  std::uint32_t all_met = 0;
  for (std::size_t i = 0; i < required_.size(); ++i) {
    all_met |= 1U << i;
  }
  return {first, all_met, places(form_met, form_size), places(gap_met, gap_size)};
}

bool ConstrainedPassphrases::meets_by_classes(std::span<const std::uint32_t> choices) {
  // Why what goes back is uniform and independent of all output: the
  // pieces of a candidate are independent and uniform over the allowed
  // ones. Given that none meets the first requirement, they are still
  // independent, each uniform over the pieces without it, and that alone
  // refuses the candidate. Given each piece's class, they are independent,
  // each uniform over its class, and the classes alone decide here, since
  // they fix the requirements met and the length.
  // Places in counts beyond 2^16 (lists of more than 32768 words) are
  // not given back: the draw stays exact, only a little less thrifty.
  constexpr std::uint32_t most = 65536;
  const auto piece_places = [&](std::size_t at) -> const Refusals::Places& {
    return at % 2 == 0 ? refusals_->forms : refusals_->gaps;
  };
  std::uint32_t met = 0;
  std::uint64_t length = 0;
  for (std::size_t at = 0; at < choices.size(); ++at) {
    const Refusals::Places& places = piece_places(at);
    const std::uint16_t kind = places.class_of[choices[at]];
    met |= places.class_met[kind];
    length += places.class_length[kind];
  }
  if (met == refusals_->all_met && length >= policy_.min_length && length <= policy_.max_length) {
    return true;
  }
  bool outside = refusals_->first != 0;
  for (std::size_t at = 0; at < choices.size() && outside; ++at) {
    outside = piece_places(at).outside[choices[at]] != Refusals::met;
  }
  if (outside) {
    for (std::size_t at = 0; at < choices.size(); ++at) {
      const Refusals::Places& places = piece_places(at);
      if (places.outside_count > 1 && places.outside_count <= most) {
        draws_.give_back(places.outside[choices[at]], places.outside_count);
      }
    }
    return false;
  }
  for (std::size_t at = 0; at < choices.size(); ++at) {
    const Refusals::Places& places = piece_places(at);
    const std::uint32_t size = places.class_sizes[places.class_of[choices[at]]];
    if (size > 1 && size <= most) {
      draws_.give_back(places.place_in_class[choices[at]], size);
    }
  }
  return false;
}

ConstrainedPassphrases::PieceShares ConstrainedPassphrases::piece_shares() const {
  // One pass over the pieces, keeping only counts: the forms of a list
  // are many, and a table of them would cost every run its memory.
  std::array<std::uint32_t, 256> met_by{};
  for (std::size_t i = 0; i < required_.size(); ++i) {
    for (const char c : required_[i].characters()) {
      met_by[static_cast<unsigned char>(c)] |= 1U << i;
    }
  }
  const auto shares = [&](std::size_t count, const auto& text_of, std::vector<double>& without,
                          double& class_bits) {
    std::vector<std::size_t> without_count(required_.size());
    std::map<std::pair<std::uint32_t, std::size_t>, std::size_t> classes;
    for (std::size_t piece = 0; piece < count; ++piece) {
      const auto [text, capital] = text_of(piece);
      std::uint32_t met = 0;
      for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = at == 0 && capital ? static_cast<char>(text[0] - 'a' + 'A') : text[at];
        met |= met_by[static_cast<unsigned char>(c)];
      }
      for (std::size_t i = 0; i < required_.size(); ++i) {
        without_count[i] += (met >> i & 1U) == 0 ? 1 : 0;
      }
      ++classes[{met, text.size()}];
    }
    const auto total = static_cast<double>(count);
    for (const std::size_t n : without_count) {
      without.push_back(binary_log(static_cast<double>(n) / total));
    }
    for (const auto& [kind, n] : classes) {
      class_bits += static_cast<double>(n) / total * binary_log(total / static_cast<double>(n));
    }
  };
  PieceShares result;
  // A form is its word, with the first letter a capital in a title form.
  shares(
      pieces_.form_count(),
      [&](std::size_t form) {
        const std::uint32_t id = pieces_.form_id(form);
        const std::string_view word = pieces_.style.words[id >> 1U];
        const bool capital = (id & 1U) != 0 && word[0] >= 'a' && word[0] <= 'z';
        return std::pair{word, capital};
      },
      result.log2_forms_without, result.form_class_bits);
  shares(
      pieces_.gaps.size(),
      [&](std::size_t gap) {
        return std::pair{std::string_view(pieces_.gaps[gap]), false};
      },
      result.log2_gaps_without, result.gap_class_bits);
  return result;
}

double ConstrainedPassphrases::bits_lost_retrying(std::uint32_t words, double log2_allowed,
                                                  double log2_drawn) const {
  // The one kept tells only that it qualifies: log2(1 / share) of its
  // bits are lost. A candidate without the requirement missed most often
  // loses the bits that say its pieces are without it; one refused
  // otherwise loses at most its pieces' classes, or, under a limit on
  // repeats, everything.
  const double share = binary_power(log2_allowed - log2_drawn);
  const double most_lost = log2_drawn - log2_allowed + (1 - share) / share * log2_drawn;
  if (most_lost <= 0.05 * log2_allowed) {
    return most_lost;  // few refused: no need to look closer
  }
  if (!shares_) {
    shares_ = piece_shares();
  }
  double outside_share = 0;
  double outside_loss = 0;
  for (std::size_t i = 0; i < required_.size(); ++i) {
    const double log2_missed = words * shares_->log2_forms_without[i] +
                               (words > 1 ? (words - 1) * shares_->log2_gaps_without[i] : 0.0);
    if (binary_power(log2_missed) > outside_share) {
      outside_share = binary_power(log2_missed);
      outside_loss = -log2_missed;
    }
  }
  const double later_loss = policy_.max_consecutive ? log2_drawn
                                                    : words * shares_->form_class_bits +
                                                          (words - 1) * shares_->gap_class_bits;
  const double lost =
      outside_share * outside_loss + std::max(0.0, 1 - share - outside_share) * later_loss;
  return log2_drawn - log2_allowed + lost / share;
}

}  // namespace passgen
