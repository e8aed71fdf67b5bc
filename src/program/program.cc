#include "passgen/program/program.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "passgen/base/failure.h"
#include "passgen/base/wipe.h"
#include "passgen/console/dialogue.h"
#include "passgen/console/password_lines.h"
#include "passgen/console/scrub.h"
#include "passgen/handoff/wifi_code.h"
#include "passgen/numbers/strength.h"
#include "passgen/passphrases/constrained_passphrases.h"
#include "passgen/passphrases/passphrases.h"
#include "passgen/passphrases/pronounceable_passwords.h"
#include "passgen/passwords/password_maker.h"
#include "passgen/program/configured.h"
#include "passgen/random/random_pool.h"
#include "passgen/random/uniform_draws.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// With --site and no length, passwords are as long as it takes to reach
// this strength, if the site allows that.
constexpr std::uint32_t site_default_bits = 128;

// With --site or --wifi and no length, the strength that a password
// should have today chooses it.
bool strength_by_default(const Command& command) {
  return (command.site || command.wifi) && command.length == 0 && !command.bits;
}

// A source for makers that only count: drawing from it is a fault.
class NoRandom final : public ByteSource {
 public:
  void fill(std::span<std::uint8_t> /*bytes*/) override { throw Failure("no random bytes here"); }
};

void write_lines(OutputBuffer& out, std::span<const std::string_view> lines) {
  for (const std::string_view line : lines) {
    out.write(line);
    out.end_line();
  }
}

// Standard error gets the lines in one write, unbuffered; if it fails too,
// there is nobody left to tell.
void report(const Console& console, std::span<const std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text.append(line).append(console.output_options.line_end);
  }
  try {
    console.errors.write(text);
  } catch (const Failure&) {
  }
}

int usage_error(const Console& console, const std::string& problem) {
  const std::string line = "passgen: " + problem;
  report(console, std::initializer_list<std::string_view>{line, try_help});
  return status_usage;
}

void state_strength(const Console& console, double bits) {
  const std::string line = "passgen: " + format_bits(bits);
  report(console, std::initializer_list<std::string_view>{line});
}

// A bound on the length and the part of the settings that set it: "the
// rules' maxlength", "apple.com's minlength".
std::string bound_by(const std::string& by, std::string_view bound) {
  return (by == "--rules" ? std::string("the rules'") : by + "'s") + " " + std::string(bound);
}

// Why the settings allow no length below `lengths.shortest`.
std::string lower_limit_of(const Command& command, LengthRange lengths) {
  std::string shortest = std::to_string(lengths.shortest);
  if (!command.words && !command.min_length_by.empty() &&
      lengths.shortest == command.policy.min_length) {
    return shortest + " (" + bound_by(command.min_length_by, "minlength") + ")";
  }
  return shortest;
}

// Whether passwords of characters are built whole, and so capped.
bool built_whole(const Command& command) {
  return !command.words && (command.policy.constrained() || command.pronounceable);
}

// Why the settings allow no length beyond `lengths.longest`.
std::string limit_of(const Command& command, LengthRange lengths) {
  std::string longest = std::to_string(lengths.longest);
  if (!command.words && !command.max_length_by.empty() &&
      lengths.longest == command.policy.max_length) {
    return longest + " (" + bound_by(command.max_length_by, "maxlength") + ")";
  }
  if (built_whole(command) && lengths.longest == longest_built_whole) {
    return longest + " (the most for a password built whole)";
  }
  return longest;
}

// Why settings that allow no length do: up to where, and why not beyond.
std::string no_length(const Command& command, LengthRange lengths) {
  if (built_whole(command) && lengths.longest == longest_built_whole &&
      command.policy.max_length > longest_built_whole) {
    return "no password of up to " + std::to_string(longest_built_whole) +
           " characters meets these settings, and passgen makes none longer where a password must "
           "hold certain characters or limit repeats";
  }
  return "no password meets these settings at any length up to " + limit_of(command, lengths);
}

// Who allows no more than the longest length: "apple.com allows".
std::string who_caps(const Command& command, LengthRange lengths) {
  if (command.max_length_by.empty() || lengths.longest != command.policy.max_length) {
    return "these settings allow";
  }
  return command.max_length_by == "--rules" ? "the rules allow" : command.max_length_by + " allows";
}

// What the site lookup found: a line when the collection knows nothing of
// the site, and with -v the rules that apply, with why.
void report_site(const Command& command, const Console& console) {
  if (command.site->rules.empty()) {
    std::string line = "passgen: no rules known for " + command.site->host;
    const std::vector<std::string>& near = command.site->near;
    for (std::size_t i = 0; i < near.size(); ++i) {
      line += (i == 0 ? "; did you mean " : i + 1 == near.size() ? " or " : ", ") + near[i];
    }
    report(console, std::initializer_list<std::string_view>{near.empty() ? line : line + "?"});
    return;
  }
  if (command.verbose) {
    std::vector<std::string> lines;
    for (const AppliedRules& applied : command.site->rules) {
      lines.push_back("passgen: rules of " + describe(applied) + ": " + visible(applied.rules));
    }
    report(console, std::vector<std::string_view>(lines.begin(), lines.end()));
  }
}

std::unique_ptr<PasswordMaker> make_maker(const Command& command, UniformDraws& draws) {
  if (command.words_follow_policy) {
    const auto name = [](const std::string& by, std::string_view bound) {
      return by.empty() ? std::string() : bound_by(by, bound);
    };
    return std::make_unique<ConstrainedPassphrases>(
        draws, command.style, command.policy,
        BoundNames{name(command.min_length_by, "minlength"),
                   name(command.max_length_by, "maxlength")});
  }
  if (command.words) {
    return std::make_unique<Passphrases>(draws, command.style);
  }
  if (command.pronounceable) {
    return std::make_unique<PronounceablePasswords>(
        draws, command.case_given ? std::optional(command.style.word_case) : std::nullopt,
        command.policy);
  }
  return make_character_maker(draws, command.policy);
}

// The line that states the strongest settings allow, when that falls short
// of the strength sought: "apple.com allows at most 20 characters: 103.1
// bits", or for passphrases "...: 5 words, 62.0 bits". Seldom needed, so
// kept apart from the code every run takes.
[[gnu::cold]] std::string strongest_line(const Command& command, LengthRange lengths,
                                         std::uint32_t length, double bits) {
  if (!command.words) {
    return who_caps(command, lengths) + " at most " + std::to_string(length) +
           " characters: " + format_bits(bits);
  }
  const std::string words = std::to_string(length) + (length == 1 ? " word, " : " words, ");
  if (command.policy.max_length == longest_length) {
    return "these settings allow at most " + std::to_string(lengths.longest) + " words: " + words +
           format_bits(bits);
  }
  const std::string who = command.max_length_by.empty()        ? "these settings allow"
                          : command.max_length_by == "--rules" ? "the rules allow"
                                                               : command.max_length_by + " allows";
  return who + " at most " + std::to_string(command.policy.max_length) + " characters: " + words +
         format_bits(bits);
}

// Tells the pool what `count` passwords of `bits` each need, when its next
// draw is its first: their bits in whole bytes, up to a block.
void expect_passwords(RandomPool& pool, double bits, std::uint64_t count) {
  if (pool.empty()) {
    // Rounded up by hand: std::ceil would bring the maths library along.
    const double bytes = bits * static_cast<double>(count) / 8;
    if (bytes >= RandomPool::block_size) {
      pool.expect(RandomPool::block_size);
      return;
    }
    const auto whole = static_cast<std::size_t>(bytes);
    pool.expect(static_cast<double>(whole) < bytes ? whole + 1 : whole);
  }
}

// Collects one password in memory of its own, for --clip and --qr, and
// wipes it when done.
class CaughtPassword final : public ByteSink {
 public:
  CaughtPassword() = default;
  ~CaughtPassword() override { wipe(text_.data(), text_.size()); }
  CaughtPassword(const CaughtPassword&) = delete;
  CaughtPassword& operator=(const CaughtPassword&) = delete;

  void write(std::span<const char> bytes) override {
    if (bytes.size() > text_.size() - size_) {
      throw Failure("the password outgrew its buffer");  // most_bytes() was checked
    }
    std::copy(bytes.begin(), bytes.end(), text_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += bytes.size();
  }
  [[nodiscard]] std::span<char> text() { return {text_.data(), size_}; }

 private:
  std::array<char, longest_handed_on> text_{};
  std::size_t size_ = 0;
};

// A string that holds a password, wiped when it goes.
struct WipedString {
  std::string text;
  explicit WipedString(std::string from) : text(std::move(from)) {}
  ~WipedString() { wipe(text.data(), text.size()); }
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  WipedString(WipedString&&) = delete;
  WipedString& operator=(WipedString&&) = delete;
};

// --clip and --qr: one password, made in memory and handed on; nothing of
// it goes to standard output but the code (and with --show, its line).
// `forget` drops what making it left behind, before the clipboard's holder
// takes a copy of the process.
int hand_on(const Command& command, const Console& console, OutputBuffer& out, PasswordMaker& maker,
            std::uint32_t length, const std::function<void()>& forget) {
  const std::string option = command.clip_seconds ? "--clip" : "--qr";
  if (maker.most_bytes(length) > longest_handed_on) {
    return usage_error(console, option + " takes a password of at most " +
                                    std::to_string(longest_handed_on) +
                                    " characters; these settings make up to " +
                                    std::to_string(maker.most_bytes(length)));
  }
  CaughtPassword password;
  {
    OutputBuffer caught(password, {});
    if (!caught.allocated()) {
      return out_of_memory(console);
    }
    maker.write(length, caught);
    caught.flush();
  }
  // The clipboard's holder starts as a copy of this process: nothing of the
  // making may be left in it but the one copy it takes and wipes, so it is
  // started before the code or the shown line is made.
  forget();
  scrub_stack_and_registers();
  const std::string_view text(password.text().data(), password.text().size());
  const auto qr_payload = [&command, text] {
    return command.wifi ? wifi_code_text(*command.wifi, text, command.wifi_hidden)
                        : std::string(text);
  };
  if (command.qr) {
    const WipedString payload(qr_payload());
    if (payload.text.size() > qr_capacity) {
      return usage_error(console, "a QR code holds at most " + std::to_string(qr_capacity) +
                                      " bytes (at error correction level M); this one would need " +
                                      std::to_string(payload.text.size()));
    }
    if (console.qr_encoder == nullptr) {
      throw Failure("no QR code: this build of passgen has no QR support");
    }
  }
  if (command.clip_seconds) {
    if (console.clipboard == nullptr) {
      throw Failure("no clipboard: this build of passgen has none");
    }
    const Copied copied = console.clipboard->copy(password.text(), *command.clip_seconds);
    std::vector<std::string> lines;
    if (!copied.warning.empty()) {
      lines.push_back("passgen: " + copied.warning);
    }
    lines.push_back("passgen: copied to the clipboard; " +
                    (*command.clip_seconds == 0
                         ? std::string("never cleared")
                         : "cleared in " + std::to_string(*command.clip_seconds) + " s"));
    if (command.verbose && !copied.way.empty()) {
      lines.push_back("passgen: " + copied.way);
    }
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    report(console, views);
  }
  std::vector<std::string> drawing;
  if (command.qr) {
    const WipedString payload(qr_payload());
    drawing =
        draw_qr_code(console.qr_encoder->encode(payload.text), console.output_options.terminal);
  }
  if (command.show) {
    drawing.emplace_back(text);
  }
  for (std::string& line : drawing) {
    out.write(line);
    out.end_line();
    wipe(line.data(), line.size());
  }
  out.flush();
  // All is written: the clipboard keeps its copy. Had passgen failed or
  // been stopped before, the holder would have emptied it again.
  if (command.clip_seconds) {
    console.clipboard->keep();
  }
  return status_done;
}

int write_passwords(const Command& command, const Console& console, OutputBuffer& out,
                    PasswordMaker& maker, RandomPool& pool, const std::function<void()>& forget) {
  const LengthRange lengths = maker.lengths();
  std::uint32_t length = 0;
  bool strength_stated = false;
  const bool site_default = strength_by_default(command);
  if (command.bits || site_default) {
    const std::uint32_t bits = command.bits.value_or(site_default_bits);
    const std::optional<std::uint32_t> shortest = maker.length_for_bits(bits);
    if (shortest) {
      length = *shortest;
    } else if (site_default && lengths.longest <= longest_built_whole) {
      // Below the goal: the strongest the settings allow, and how strong.
      length = maker.strongest_length();
      report(console,
             std::initializer_list<std::string_view>{
                 "passgen: " + strongest_line(command, lengths, length, maker.bits(length))});
      strength_stated = true;
    } else {
      return usage_error(console, "no " + std::string(command.words ? "word count" : "length") +
                                      " up to " + limit_of(command, lengths) + " reaches " +
                                      std::to_string(bits) + (bits == 1 ? " bit" : " bits"));
    }
  } else {
    if (auto why = maker.refusal(static_cast<std::uint32_t>(command.length))) {
      return usage_error(console, *why);
    }
    if (!lengths.contains(command.length)) {
      return usage_error(
          console, "invalid " + std::string(command.words ? "word count" : "length") + " '" +
                       std::to_string(command.length) + "': the settings allow " +
                       lower_limit_of(command, lengths) + " to " + limit_of(command, lengths) +
                       (command.words ? " words" : " characters"));
    }
    length = static_cast<std::uint32_t>(command.length);
  }
  // A length chosen for its strength may still be one the maker cannot
  // serve (pronounceable passwords with too many states to count).
  if (command.bits || site_default) {
    if (auto why = maker.refusal(length)) {
      return usage_error(console, *why);
    }
  }
  const double bits = maker.bits(length);
  if (command.verbose && !strength_stated) {
    state_strength(console, bits);
  }
  const bool handed_on = command.clip_seconds || command.qr;
  expect_passwords(pool, bits, handed_on ? 1 : static_cast<std::uint64_t>(command.count));
  if (handed_on) {
    return hand_on(command, console, out, maker, length, forget);
  }
  write_password_lines(length, static_cast<std::uint32_t>(command.count), maker, out);
  out.flush();
  return status_done;
}

// Passwords, on the command line or in the dialogue.
int make_passwords(const Command& command, const Console& console, OutputBuffer& out,
                   ByteSource& random) {
  if (command.site) {
    report_site(command, console);
  }
  if (command.verbose && command.policy.blank_left_out) {
    report(console, std::initializer_list<std::string_view>{
                        "passgen: the blank is left out, as it would not show at either end "
                        "of a password; name it in [...] of --rules or in --symbols=SET to "
                        "have it"});
  }
  RandomPool pool(random);
  if (!pool.allocated()) {
    return out_of_memory(console);
  }
  UniformDraws draws(pool);
  const std::unique_ptr<PasswordMaker> maker = make_maker(command, draws);
  const LengthRange lengths = maker->lengths();
  if (lengths.empty()) {
    return usage_error(console, maker->refusal(static_cast<std::uint32_t>(command.length))
                                    .value_or(no_length(command, lengths)));
  }
  if (command.verbose && !maker->drawn_from().empty()) {
    report(console, std::initializer_list<std::string_view>{"passgen: " + maker->drawn_from()});
  }
  if (command.action == Command::Action::passwords) {
    return write_passwords(command, console, out, *maker, pool, [&draws, &maker] {
      draws.forget();
      maker->forget();
    });
  }
  // Before each read that may wait, drop the random bytes drawn ahead:
  // the process may be copied while it waits (a cloned or restored
  // virtual machine), and every copy would answer from the same bytes.
  // A core dump taken then should find nothing of the passwords either.
  InputBuffer in(console.input, out, [&draws, &maker] {
    draws.forget();
    maker->forget();
  });
  if (!in.allocated()) {
    return out_of_memory(console);
  }
  // Each answer after a wait draws what it needs, and with -v states
  // its strength first.
  const auto before_answer = [&](std::int32_t length) {
    if (command.verbose || pool.empty()) {
      const double bits = maker->bits(static_cast<std::uint32_t>(length));
      if (command.verbose) {
        state_strength(console, bits);
      }
      expect_passwords(pool, bits, 1);
    }
  };
  run_dialogue(in, out, *maker, before_answer, command.words ? word_texts : character_texts);
  out.flush();
  return status_done;
}

int run(const Command& command, const Console& console, OutputBuffer& out, ByteSource& random) {
  switch (command.action) {
    case Command::Action::help:
      write_lines(out, help_lines());
      break;
    case Command::Action::version:
      write_lines(out, version_lines());
      break;
    case Command::Action::list_sites:
    case Command::Action::list_syllables:
    case Command::Action::list_profiles:
    case Command::Action::print_config:
      write_lines(out,
                  std::vector<std::string_view>(command.listing.begin(), command.listing.end()));
      break;
    case Command::Action::usage_error:
      return usage_error(console, command.problem);
    case Command::Action::settings_error:
      // The file is to be mended, not the command line: no --help hint.
      report(console, std::initializer_list<std::string_view>{"passgen: " + command.problem});
      return status_usage;
    case Command::Action::passwords:
    case Command::Action::dialogue:
      return make_passwords(command, console, out, random);
  }
  out.flush();
  return status_done;
}

// What is still buffered was finished before the failure: a password cut
// short by it has been taken back. After a failed write the buffer is
// empty, so this writes nothing.
void flush_finished_lines(OutputBuffer& out) {
  try {
    out.flush();
  } catch (const Failure&) {
  }
}

}  // namespace

int out_of_memory(const Console& console) {
  // Put together on the stack: there may be no memory for a string.
  constexpr std::string_view message = "passgen: out of memory";
  std::array<char, 32> line{};
  const std::string_view end = console.output_options.line_end.substr(0, 2);
  std::copy(message.begin(), message.end(), line.begin());
  std::copy(end.begin(), end.end(), line.begin() + message.size());
  try {
    console.errors.write(std::span(line.data(), message.size() + end.size()));
  } catch (...) {  // NOLINT(bugprone-empty-catch): nobody is left to tell
  }
  return status_failed;
}

int run_program(const Command& command, const Console& console, ByteSource& random) {
  OutputBuffer out(console.output, console.output_options);
  if (!out.allocated()) {
    return out_of_memory(console);
  }
  try {
    return run(command, console, out, random);
  } catch (const Failure& failure) {
    flush_finished_lines(out);
    const std::string problem = std::string("passgen: ") + failure.what();
    report(console, std::initializer_list<std::string_view>{problem});
    return status_failed;
  } catch (const std::bad_alloc&) {
    flush_finished_lines(out);
    return out_of_memory(console);
  }
}

// A profile's strength as --profiles states it: at its length, or where
// it has none, for a character or word (at 16 characters where a password
// is built whole, as its characters are not drawn one by one).
std::string profile_strength(const Command& command, ByteSource& random) {
  if (command.action == Command::Action::usage_error) {
    return command.problem;
  }
  RandomPool pool(random);  // nothing is drawn: the maker only counts
  UniformDraws draws(pool);
  const std::unique_ptr<PasswordMaker> maker = make_maker(command, draws);
  const LengthRange lengths = maker->lengths();
  if (lengths.empty()) {
    return no_length(command, lengths);
  }
  const auto at = [&](std::uint32_t length) {
    const bool one = length == 1;
    return format_bits(maker->bits(length)) + " at " + std::to_string(length) +
           (command.words ? (one ? " word" : " words") : (one ? " character" : " characters"));
  };
  if (command.action == Command::Action::passwords) {
    const bool site_default =
        (command.site || command.wifi) && command.length == 0 && !command.bits;
    if (command.bits || site_default) {
      const auto length = maker->length_for_bits(command.bits.value_or(site_default_bits));
      return at(length ? *length : maker->strongest_length());
    }
    if (!lengths.contains(command.length)) {
      return "no password of " + std::to_string(command.length) + " meets these settings";
    }
    return at(static_cast<std::uint32_t>(command.length));
  }
  if (command.words || !built_whole(command)) {
    return format_bits(maker->bits(lengths.shortest)) + " a " +
           (command.words ? "word" : "character") + (lengths.shortest == 1 ? "" : " at the least");
  }
  constexpr std::uint32_t typical = 16;
  return at(lengths.contains(typical) ? typical : lengths.shortest);
}

// --profiles: a line a profile, its name, options and strength a tab apart.
std::vector<std::string> profile_listing(const std::vector<ProfileSummary>& profiles,
                                         ByteSource& random) {
  std::vector<std::string> lines;
  lines.reserve(profiles.size());
  for (const ProfileSummary& profile : profiles) {
    lines.push_back(profile.name + "\t" + profile.options + "\t" +
                    profile_strength(profile.command, random));
  }
  return lines;
}

// -v: where the settings came from.
void report_settings(const Configured& configured, const Console& console) {
  std::string line = "passgen: settings of ";
  for (std::size_t i = 0; i < configured.files.size(); ++i) {
    line.append(i == 0 ? "" : " and ").append(visible(configured.files[i]));
  }
  if (configured.profile) {
    line.append(", profile ").append(*configured.profile);
  }
  report(console, std::initializer_list<std::string_view>{line});
}

std::optional<SettingFacts> setting_facts(std::span<const char* const> arguments) {
  try {
    const Command command = parse_command_line(arguments);
    if (command.action != Command::Action::passwords &&
        command.action != Command::Action::dialogue) {
      return std::nullopt;
    }
    NoRandom no_random;
    RandomPool pool(no_random);
    if (!pool.allocated()) {
      return std::nullopt;
    }
    UniformDraws draws(pool);
    const std::unique_ptr<PasswordMaker> maker = make_maker(command, draws);
    const LengthRange lengths = maker->lengths();
    if (lengths.empty()) {
      return std::nullopt;
    }
    SettingFacts facts{lengths.shortest, lengths.longest, 0, 0};
    std::optional<std::uint32_t> length;
    if (command.action == Command::Action::dialogue) {
      return facts;
    }
    if (command.bits || strength_by_default(command)) {
      length = maker->length_for_bits(command.bits.value_or(site_default_bits));
      if (!length && !command.bits && lengths.longest <= longest_built_whole) {
        length = maker->strongest_length();
      }
    } else if (lengths.contains(command.length)) {
      length = static_cast<std::uint32_t>(command.length);
    }
    if (length && !maker->refusal(*length)) {
      facts.length = *length;
      facts.bits = maker->bits(*length);
    }
    return facts;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int run_command_line(std::span<const char* const> arguments, const Console& console,
                     ByteSource& random) {
  try {
    Configured configured = configure(arguments, console.config_files);
    Command& command = configured.command;
    if (command.action == Command::Action::list_profiles) {
      command.listing = profile_listing(configured.profiles, random);
    }
    const bool makes =
        command.action == Command::Action::passwords || command.action == Command::Action::dialogue;
    if (makes && command.verbose && !configured.files.empty()) {
      report_settings(configured, console);
    }
    return run_program(command, console, random);
  } catch (const std::bad_alloc&) {
    return out_of_memory(console);
  }
}

}  // namespace passgen
