# Turns the collection of sites' password rules (data/password-rules.json)
# and its groups of sites that share one account (data/shared-credentials.json)
# into sorted C++ tables, so that passgen opens no data file at run time and
# finds a site by binary search. Included from the top-level CMakeLists.txt;
# writes ${CMAKE_CURRENT_BINARY_DIR}/site_data.cc from src/sites/site_data.cc.in.
#
# Every text is one piece of a single string, found by where it starts:
# tables of pointers would cost the dynamic loader a relocation each, and
# their pages, at every start.

set(passgen_rules_file ${CMAKE_CURRENT_SOURCE_DIR}/data/password-rules.json)
set(passgen_groups_file ${CMAKE_CURRENT_SOURCE_DIR}/data/shared-credentials.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${passgen_rules_file} ${passgen_groups_file})

set(PASSGEN_SITE_TEXT "")
set(PASSGEN_SITE_STARTS "0")
set(passgen_text_size 0)

# Appends a text as a raw string literal, which holds any text but its own
# closing delimiter, and notes where the next one starts.
function(passgen_add_text text)
  string(FIND "${text}" ")site\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "A text of the site data holds ')site\"': ${text}")
  endif()
  string(LENGTH "${text}" length)  # in bytes
  math(EXPR end "${passgen_text_size} + ${length}")
  set(passgen_text_size ${end} PARENT_SCOPE)
  set(PASSGEN_SITE_TEXT "${PASSGEN_SITE_TEXT}    R\"site(${text})site\"\n" PARENT_SCOPE)
  set(PASSGEN_SITE_STARTS "${PASSGEN_SITE_STARTS}, ${end}" PARENT_SCOPE)
endfunction()

# The rules: one entry per domain, in byte order, its domain and rules
# text one after the other.
file(READ ${passgen_rules_file} rules_json)
string(JSON site_count LENGTH "${rules_json}")
set(domains "")
math(EXPR last "${site_count} - 1")
foreach(i RANGE ${last})
  string(JSON domain MEMBER "${rules_json}" ${i})
  list(APPEND domains "${domain}")
endforeach()
list(SORT domains COMPARE STRING CASE SENSITIVE)
set(PASSGEN_SITE_EXACT "")
foreach(domain IN LISTS domains)
  string(JSON entry GET "${rules_json}" "${domain}")
  # The collection's schema allows these two members and no others; a
  # newer copy with more would need a newer passgen.
  string(JSON members LENGTH "${entry}")
  math(EXPR last_member "${members} - 1")
  foreach(m RANGE ${last_member})
    string(JSON member MEMBER "${entry}" ${m})
    if(NOT member MATCHES "^(password-rules|exact-domain-match-only)$")
      message(FATAL_ERROR "${passgen_rules_file}: '${domain}' has an unknown member '${member}'")
    endif()
  endforeach()
  string(JSON text GET "${entry}" password-rules)
  string(JSON exact ERROR_VARIABLE no_exact GET "${entry}" exact-domain-match-only)
  if(no_exact OR NOT exact)
    string(APPEND PASSGEN_SITE_EXACT "0,")
  else()
    string(APPEND PASSGEN_SITE_EXACT "1,")
  endif()
  passgen_add_text("${domain}")
  passgen_add_text("${text}")
endforeach()
set(PASSGEN_SITE_COUNT ${site_count})

# The groups: each one's members in the collection's order ("shared", or
# "from" then "to": either way one account), then every member with its
# group, in byte order.
file(READ ${passgen_groups_file} groups_json)
string(JSON group_count LENGTH "${groups_json}")
set(group_domains "")
set(PASSGEN_GROUP_STARTS "0")
set(members_by_group "")
set(start 0)
math(EXPR last "${group_count} - 1")
foreach(g RANGE ${last})
  foreach(side shared from to)
    string(JSON list ERROR_VARIABLE absent GET "${groups_json}" ${g} ${side})
    if(absent)
      continue()
    endif()
    string(JSON length LENGTH "${list}")
    math(EXPR last_member "${length} - 1")
    foreach(m RANGE ${last_member})
      string(JSON domain GET "${list}" ${m})
      list(APPEND group_domains "${domain}")
      # Sorted below by domain; the group number rides along after a tab.
      list(APPEND members_by_group "${domain}\t${g}")
      math(EXPR start "${start} + 1")
    endforeach()
  endforeach()
  string(APPEND PASSGEN_GROUP_STARTS ", ${start}")
endforeach()
set(PASSGEN_MEMBER_COUNT ${start})
list(SORT members_by_group COMPARE STRING CASE SENSITIVE)
set(PASSGEN_MEMBER_GROUPS "")
foreach(pair IN LISTS members_by_group)
  string(REPLACE "\t" ";" pair "${pair}")
  list(GET pair 0 domain)
  list(GET pair 1 group)
  passgen_add_text("${domain}")
  string(APPEND PASSGEN_MEMBER_GROUPS "${group},")
endforeach()
foreach(domain IN LISTS group_domains)
  passgen_add_text("${domain}")
endforeach()

configure_file(src/sites/site_data.cc.in site_data.cc @ONLY)
