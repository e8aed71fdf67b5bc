# The last step of `cmake --install`: the manifest of what it put under the
# prefix, kept as share/passgen/install-manifest under it, so that `make
# uninstall` removes exactly that, even after `make clean`. One path a
# line: the files, then the folders it made (each ending in "/"), deepest
# first. A staged install (DESTDIR, as packages do) keeps none: the
# package manager removes what it installed.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(prefix "${CMAKE_INSTALL_PREFIX}")
include("${CMAKE_CURRENT_LIST_DIR}/install-folders.cmake")
set(manifest "${manifest_folder}/install-manifest")
set(lines ${CMAKE_INSTALL_MANIFEST_FILES} "${manifest}")
list(REMOVE_DUPLICATES lines)
# The folders, deepest first: longer paths sort after their parents.
set(folders ${PASSGEN_NEW_FOLDERS})
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  list(APPEND lines "${folder}/")
endforeach()
list(JOIN lines "\n" text)
file(MAKE_DIRECTORY "${manifest_folder}")
file(WRITE "${manifest}" "${text}\n")
message(STATUS "Manifest: ${manifest}")
