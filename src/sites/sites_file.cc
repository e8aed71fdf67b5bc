#include "passgen/sites/sites_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "passgen/rules/password_rules.h"
#include "passgen/sites/host_name.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

constexpr std::string_view rules_member = "password-rules";
constexpr std::string_view exact_member = "exact-domain-match-only";
// nlohmann/json's exception id for a number too large for any of its types.
constexpr int number_out_of_range = 406;

// "line 3, column 7: ", for the byte at `offset` of `text`.
std::string where(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is none
  return "line " + std::to_string(1 + std::ranges::count(before, '\n')) + ", column " +
         std::to_string(before.size() - line_start + 1) + ": ";
}

// Follows the parser's events through the two levels the format has: the
// object of domains, and each domain's object of members. Returning false
// from an event stops the parse.
class EntryReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit EntryReader(std::string_view text) : text_(text) {}

  std::vector<OwnedSiteEntry> entries;
  std::string error;

  bool null() override { return scalar("null"); }
  bool boolean(bool value) override {
    if (depth_ == 2 && member_ == exact_member) {
      entries.back().exact_domain_only = value;
      return true;
    }
    return scalar(value ? "true" : "false");
  }
  bool number_integer(number_integer_t /*value*/) override { return scalar("a number"); }
  bool number_unsigned(number_unsigned_t /*value*/) override { return scalar("a number"); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    return scalar("a number");
  }
  bool string(string_t& value) override {
    if (depth_ == 2 && member_ == rules_member) {
      entries.back().rules = value;
      return true;
    }
    return scalar("a string");
  }
  bool binary(binary_t& /*value*/) override { return scalar("binary data"); }

  bool start_object(std::size_t /*size*/) override {
    if (depth_ == 2) {
      return scalar("an object");
    }
    ++depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      return start_entry(name);
    }
    if (name != rules_member && name != exact_member) {
      return fail(entry_name() + " has an unknown member '" + visible_excerpt(name) + "'");
    }
    if (std::ranges::find(seen_members_, name) != seen_members_.end()) {
      return fail(entry_name() + " has \"" + name + "\" twice");
    }
    seen_members_.push_back(name);
    member_ = name;
    return true;
  }
  bool end_object() override {
    if (depth_-- == 2) {
      return end_entry();
    }
    return true;
  }
  bool start_array(std::size_t /*size*/) override { return scalar("an array"); }
  bool end_array() override { return true; }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& problem) override {
    // The library's message says where in its own words, and what it read
    // last, which may be lines long; passgen says where as for the rules.
    std::string what = problem.what();
    if (problem.id == number_out_of_range) {
      what = "the number " + visible_excerpt(last_token) + " is out of range";
    } else if (const std::size_t column = what.find("column "); column != std::string::npos) {
      what.erase(0, std::min(what.size(), what.find(": ", column) + 2));
    }
    const std::string last_read = "; last read: '" + last_token + "'";
    if (const std::size_t at = what.find(last_read); at != std::string::npos) {
      what.erase(at, last_read.size());
    }
    // A number is named where it starts; anything else where reading stopped.
    const std::size_t end = position == 0 ? 0 : position - 1;
    const std::size_t start = problem.id == number_out_of_range && end >= last_token.size()
                                  ? end + 1 - last_token.size()
                                  : end;
    error = where(text_, start) + visible(what);
    return false;
  }

 private:
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }

  // A value where the format has none of its kind.
  bool scalar(std::string_view what) {
    if (depth_ == 0) {
      return fail("the file must hold a JSON object of domains, not " + std::string(what));
    }
    if (depth_ == 1) {
      return fail(entry_name() + " must be an object with \"" + std::string(rules_member) +
                  "\", not " + std::string(what));
    }
    return fail(entry_name() + ": \"" + member_ + "\" must be " +
                (member_ == rules_member ? "a string" : "true or false") + ", not " +
                std::string(what));
  }

  bool start_entry(const std::string& name) {
    domain_ = name;
    const auto host = parse_host(name);
    if (const auto* problem = std::get_if<HostError>(&host)) {
      return fail("invalid domain '" + visible_excerpt(name) + "': " + problem->message);
    }
    const auto& domain = std::get<std::string>(host);
    if (!domains_.insert(domain).second) {
      return fail(entry_name() + " is given twice");
    }
    entries.push_back({domain, "", false});
    seen_members_.clear();
    return true;
  }

  bool end_entry() {
    if (std::ranges::find(seen_members_, rules_member) == seen_members_.end()) {
      return fail(entry_name() + " has no \"" + std::string(rules_member) + "\"");
    }
    const auto rules = parse_rules(entries.back().rules);
    if (const auto* problem = std::get_if<RulesError>(&rules)) {
      return fail("rules of " + entries.back().domain + ", column " +
                  std::to_string(problem->column) + ": " + problem->message);
    }
    return true;
  }

  [[nodiscard]] std::string entry_name() const {
    return std::string("'").append(visible_excerpt(domain_)).append("'");
  }

  std::string_view text_;
  int depth_ = 0;
  std::string domain_;  // as the file spells it
  std::set<std::string, std::less<>> domains_;
  std::vector<std::string> seen_members_;
  std::string member_;
};

}  // namespace

std::variant<std::vector<OwnedSiteEntry>, SitesFileError> read_sites_file(std::string_view text) {
  // JSON has no place for a NUL byte, and the parser would take one as the
  // end of the file, reading no further.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return SitesFileError{where(text, nul) + "a NUL byte, which JSON does not allow"};
  }
  EntryReader reader(text);
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) {
    return SitesFileError{reader.error};
  }
  return std::move(reader.entries);
}

}  // namespace passgen
