# The first step of `cmake --install`: notes which of the folders passgen
# installs into are not there yet, so that the manifest written last lists
# them and `make uninstall` removes exactly what the install made.
set(prefix "${CMAKE_INSTALL_PREFIX}")
include("${CMAKE_CURRENT_LIST_DIR}/install-folders.cmake")
set(PASSGEN_NEW_FOLDERS "")
foreach(folder IN LISTS passgen_folders)
  while(NOT EXISTS "$ENV{DESTDIR}${folder}" AND NOT folder STREQUAL prefix)
    list(APPEND PASSGEN_NEW_FOLDERS "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES PASSGEN_NEW_FOLDERS)
