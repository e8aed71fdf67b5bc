#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace passgen {

// The public collection of sites' password rules that passgen carries:
// password-manager-resources (Copyright 2020 - 2026 Apple Inc., MIT
// licence), at commit 96cbab7 of 2026-08-22. It is compiled in from
// data/password-rules.json and data/shared-credentials.json, so passgen
// opens no data file and the Windows program holds it too.
inline constexpr std::string_view site_data_commit = "96cbab74681dcc296cae6fb205c4b047bc026c22";
inline constexpr std::string_view site_data_date = "2026-08-22";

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
std::span<const SiteEntry> embedded_sites();

// Every member of every group, in byte order of the domains.
std::span<const GroupMember> embedded_group_members();

// The members of one group, in the collection's order.
std::span<const std::string_view> embedded_group(std::size_t group);

}  // namespace passgen
