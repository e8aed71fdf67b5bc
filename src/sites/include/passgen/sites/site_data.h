#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace passgen {

// The public collection of sites' password rules that passgen carries:
// password-manager-resources (Copyright 2020 - 2026 Apple Inc., MIT
// licence), at commit 96cbab7 of 2026-08-22. It is compiled in from
// data/password-rules.json and data/shared-credentials.json, so passgen
// opens no data file and the Windows program holds it too.

// A domain's rules, as the collection has them. The rules apply to the
// domain and every host below it, unless `exact_domain_only`.
struct SiteEntry {
  std::string_view domain;
  std::string_view rules;
  bool exact_domain_only = false;

  bool operator==(const SiteEntry&) const = default;
};

// A domain that shares one account with the other members of its group.
struct GroupMember {
  std::string_view domain;
  std::uint16_t group = 0;
};

// The entries, in byte order of their domains, each domain once.
std::size_t embedded_site_count();
SiteEntry embedded_site(std::size_t index);

// The entry filed under exactly this domain, found by binary search.
std::optional<SiteEntry> embedded_site(std::string_view domain);

// Every member of every group, in byte order of the domains.
std::size_t embedded_member_count();
GroupMember embedded_member(std::size_t index);

// The groups that this domain is a member of, found by binary search.
std::vector<std::uint16_t> embedded_groups_of(std::string_view domain);

// The members of one group, in the collection's order.
std::size_t embedded_group_count();
std::vector<std::string_view> embedded_group(std::size_t group);

}  // namespace passgen
