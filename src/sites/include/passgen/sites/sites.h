#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "passgen/sites/site_data.h"

namespace passgen {

// A site's rules that a host must follow, and how they came to apply.
struct AppliedRules {
  std::string domain;  // the collection's key the rules are filed under
  std::string rules;   // the rules text, as the collection has it
  // The host they were looked up for: the site itself, or a member of an
  // account it shares.
  std::string serves;
  // For a member of a shared account, the member that the site falls
  // under; empty otherwise.
  std::string shared_with;

  bool operator==(const AppliedRules&) const = default;
};

// "costco.com (for signin.costco.com, shared account with costco.ca)":
// the domain, and why its rules apply where that is not plain.
std::string describe(const AppliedRules& applied);

// The rules of a site as given in a file of the collection's format, to
// take the place of the embedded ones or to add to them.
struct OwnedSiteEntry {
  std::string domain;
  std::string rules;
  bool exact_domain_only = false;

  bool operator==(const OwnedSiteEntry&) const = default;
};

// The collection: the embedded entries and groups, and entries added from
// files. It knows host names and rules texts, nothing of what the rules
// mean; every lookup is a binary search.
class SiteTable {
 public:
  // Adds entries, each replacing one with the same domain (a host name as
  // parse_host() gives it).
  void add(const std::vector<OwnedSiteEntry>& entries);

  // The entry filed under exactly this domain.
  [[nodiscard]] std::optional<SiteEntry> find(std::string_view domain) const;

  // The most specific entry that applies to `host`: its own, or that of the
  // nearest domain above it that is not marked exact_domain_only.
  [[nodiscard]] std::optional<SiteEntry> entry_for(std::string_view host) const;

  // Every rules text that a password for `host` must meet: the host's own
  // entry, then, for each group of sites sharing one account that the host
  // or a domain above it belongs to, the entry of each member, each text
  // once. One group step only: the members' own groups are not followed.
  // Empty when the collection knows nothing of the host.
  [[nodiscard]] std::vector<AppliedRules> rules_for(std::string_view host) const;

  // Every entry, in byte order of the domains.
  [[nodiscard]] std::vector<SiteEntry> entries() const;

  // The hosts named only in groups of sites sharing one account, with no
  // entry of their own, that rules apply to: each once, in byte order,
  // with the domains whose rules it takes.
  struct SharedHost {
    std::string host;
    std::vector<std::string> rules_of;
  };
  [[nodiscard]] std::vector<SharedHost> shared_hosts() const;

  // For a host the collection knows nothing of, at most three domains it
  // may have meant, closest first: those whose first label is the host's
  // (apple, apple.co.uk: apple.com), and those at most two edits away
  // (costcoo.com: costco.com).
  [[nodiscard]] std::vector<std::string> near(std::string_view host) const;

 private:
  std::map<std::string, OwnedSiteEntry, std::less<>> added_;
};

// The domains from `host` up: "a.b.com", "b.com", "com".
std::vector<std::string_view> domains_above(std::string_view host);

}  // namespace passgen
