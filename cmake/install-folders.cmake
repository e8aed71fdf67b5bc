# The folders an install under `prefix` puts files in, for the install's
# first and last steps and the completions. Needs PASSGEN_BINDIR,
# PASSGEN_DATADIR, PASSGEN_MANDIR, PASSGEN_DOCDIR and
# PASSGEN_ZSH_COMPLETION_DIR (and PASSGEN_MODULEDIR, empty in builds
# without the Wayland module), set by the install code of CMakeLists.txt.
set(share "${prefix}/${PASSGEN_DATADIR}")
# zsh's folder differs between distributions: Debian's zsh reads
# share/zsh/vendor-completions, Fedora's and Arch's share/zsh/site-functions.
if(PASSGEN_ZSH_COMPLETION_DIR)
  set(zsh_folder "${PASSGEN_ZSH_COMPLETION_DIR}")
elseif(prefix STREQUAL "/usr")
  set(zsh_folder "${share}/zsh/vendor-completions")
else()
  set(zsh_folder "${share}/zsh/site-functions")
endif()
set(bash_folder "${share}/bash-completion/completions")
set(fish_folder "${share}/fish/vendor_completions.d")
set(manifest_folder "${share}/passgen")
set(passgen_folders
    "${prefix}/${PASSGEN_BINDIR}" "${prefix}/${PASSGEN_MANDIR}/man1" "${prefix}/${PASSGEN_DOCDIR}"
    "${prefix}/${PASSGEN_DOCDIR}/examples"
    "${bash_folder}" "${zsh_folder}" "${fish_folder}" "${manifest_folder}")
if(PASSGEN_MODULEDIR)
  list(APPEND passgen_folders "${prefix}/${PASSGEN_MODULEDIR}")
endif()
