# Installs the shell completions where each shell looks for them under the
# install prefix (run by `cmake --install`, which sets CMAKE_INSTALL_PREFIX
# then), and says in one line per shell what the user must add where a new
# shell would not complete passgen on the first Tab; and the same for PATH.
#
# bash completes from /usr, /usr/local and ~/.local once bash-completion is
# installed (a minimal Debian has none); zsh on Debian looks in
# /usr/share/zsh/vendor-completions and /usr/local/share/zsh/site-functions,
# but only where ~/.zshrc runs compinit; fish in /usr and ~/.local. A distribution whose zsh looks elsewhere gives
# PASSGEN_ZSH_COMPLETION_DIR.

set(prefix "${CMAKE_INSTALL_PREFIX}")
include("${CMAKE_CURRENT_LIST_DIR}/install-folders.cmake")

# Each script knows where passgen was installed, to list the sites where
# the shell cannot find it (a folder not on PATH): a copy with the path
# put in is what is installed.
set(PASSGEN_PROGRAM "${prefix}/${PASSGEN_BINDIR}/passgen")
set(staged "${PASSGEN_BINARY_DIR}/completions")
foreach(script passgen.bash _passgen passgen.fish)
  configure_file("${PASSGEN_COMPLETIONS}/${script}" "${staged}/${script}" @ONLY)
endforeach()
file(INSTALL "${staged}/passgen.bash" DESTINATION "${bash_folder}" RENAME passgen)
file(INSTALL "${staged}/_passgen" DESTINATION "${zsh_folder}")
file(INSTALL "${staged}/passgen.fish" DESTINATION "${fish_folder}")

# A staged install (DESTDIR, as packages do) goes elsewhere than it will
# live: nothing to tell.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

set(home "$ENV{HOME}")
set(home_local "${home}/.local")
# What a start-up file of the user's holds, or "" where there is none.
function(read_if_there file variable)
  set(text "")
  if(EXISTS "${file}")
    file(READ "${file}" text)
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Without bash-completion the script works when read by itself.
if(NOT prefix MATCHES "^(/usr|/usr/local|${home_local})$"
   OR NOT EXISTS "/usr/share/bash-completion/bash_completion")
  message(NOTICE "passgen: for bash completion, add to ~/.bashrc: . ${bash_folder}/passgen")
endif()

find_program(passgen_zsh zsh)
if(passgen_zsh)
  read_if_there("${home}/.zshrc" zshrc)
  set(fpath "")
  if(NOT prefix MATCHES "^(/usr|/usr/local)$")
    set(fpath "fpath=(${zsh_folder} $fpath); ")
  endif()
  if(NOT zshrc MATCHES "compinit")
    message(NOTICE "passgen: for zsh completion, add to ~/.zshrc: "
                   "${fpath}autoload -Uz compinit && compinit")
  elseif(fpath)
    message(NOTICE "passgen: for zsh completion, add to ~/.zshrc before compinit: "
                   "fpath=(${zsh_folder} $fpath)")
  endif()
endif()

# fish looks under /usr/local only where XDG_DATA_DIRS names it, which a
# login on Debian does not set.
find_program(passgen_fish fish)
if(passgen_fish AND NOT prefix MATCHES "^(/usr|${home_local})$")
  message(NOTICE "passgen: for fish completion, add to ~/.config/fish/config.fish: "
                 "set -p fish_complete_path ${fish_folder}")
endif()

# A login reads ~/.profile; Debian's adds ~/.local/bin where it exists, but
# root's does not. man finds the manual page through PATH (bin/../share/man).
set(bin "${prefix}/${PASSGEN_BINDIR}")
if(NOT bin MATCHES "^(/usr/bin|/usr/local/bin|/bin)$")
  read_if_there("${home}/.profile" profile)
  string(REPLACE "${home}/" "$HOME/" bin_from_home "${bin}")
  string(FIND "${profile}" "${bin}" literal)
  string(FIND "${profile}" "${bin_from_home}" from_home)
  if(literal EQUAL -1 AND from_home EQUAL -1)
    message(NOTICE "passgen: for passgen and its manual page on PATH, add to ~/.profile: "
                   "PATH=\"${bin_from_home}:$PATH\"")
  endif()
endif()
