# Installs the shell completions where each shell looks for them under the
# install prefix (run by `cmake --install`, which sets CMAKE_INSTALL_PREFIX
# then), and says in one line per shell what to add where it does not look
# there by default.
#
# bash (bash-completion) looks under /usr, /usr/local and ~/.local; zsh in
# /usr/share/zsh/vendor-completions and /usr/local/share/zsh/site-functions;
# fish in /usr/share/fish/vendor_completions.d and under ~/.local. A
# distribution whose zsh looks elsewhere gives PASSGEN_ZSH_COMPLETION_DIR.

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(share "${prefix}/${PASSGEN_DATADIR}")
if(PASSGEN_ZSH_COMPLETION_DIR)
  set(zsh_folder "${PASSGEN_ZSH_COMPLETION_DIR}")
elseif(prefix STREQUAL "/usr")
  set(zsh_folder "${share}/zsh/vendor-completions")
else()
  set(zsh_folder "${share}/zsh/site-functions")
endif()
file(INSTALL "${PASSGEN_COMPLETIONS}/passgen.bash"
     DESTINATION "${share}/bash-completion/completions" RENAME passgen)
file(INSTALL "${PASSGEN_COMPLETIONS}/_passgen" DESTINATION "${zsh_folder}")
file(INSTALL "${PASSGEN_COMPLETIONS}/passgen.fish" DESTINATION "${share}/fish/vendor_completions.d")

# A staged install (DESTDIR, as packages do) goes elsewhere than it will
# live: nothing to tell.
if("$ENV{DESTDIR}" STREQUAL "")
  set(home_local "$ENV{HOME}/.local")
  if(NOT prefix MATCHES "^(/usr|/usr/local|${home_local})$")
    message(NOTICE "passgen: for bash completion, add to ~/.bashrc: "
                   ". ${share}/bash-completion/completions/passgen")
  endif()
  if(NOT prefix MATCHES "^(/usr|/usr/local)$")
    message(NOTICE "passgen: for zsh completion, add to ~/.zshrc before compinit: "
                   "fpath=(${zsh_folder} $fpath)")
  endif()
  if(NOT prefix MATCHES "^(/usr|${home_local})$")
    message(NOTICE "passgen: for fish completion, add to ~/.config/fish/config.fish: "
                   "set -p fish_complete_path ${share}/fish/vendor_completions.d")
  endif()
endif()
