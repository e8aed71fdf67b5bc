# One command per job; CMake does the work. See CONTRIBUTING.md.

BUILD        ?= build
BUILD_TYPE   ?= Release
WERROR       ?= OFF
FUZZ_SECONDS ?= 60
NINJA        := $(if $(shell command -v ninja),-G Ninja,)

# $(call configure,FOLDER,BUILD TYPE,MORE CMAKE OPTIONS)
# A new folder gets Ninja when it is installed; an existing one keeps the
# generator it was made with (CMake refuses to switch), whoever made it.
# A folder configured last with the same options is left alone: CMake
# configures again by itself when the build files change, and a second
# second spent asking it would be spent on every `make run`.
configure = args='-DCMAKE_BUILD_TYPE=$(2) -DPASSGEN_WERROR=$(WERROR) $(3)'; \
  if [ ! -f $(1)/CMakeCache.txt ] || [ "$$(cat $(1)/passgen-configured 2>/dev/null)" != "$$args" ]; then \
    cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,$(NINJA)) $$args >/dev/null && \
    echo "$$args" >$(1)/passgen-configured; \
  fi

PREFIX       ?= /usr/local
# Tests run side by side, as many as there are processors: many of them
# mostly wait on a child process, a terminal or a build.
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CTEST        := ctest --output-on-failure --parallel $(JOBS)
# Compilers run side by side as well, with Ninja or with make: CMake's
# Makefile generator alone would run one at a time.
CMAKE_BUILD_PARALLEL_LEVEL ?= $(JOBS)
export CMAKE_BUILD_PARALLEL_LEVEL
# CMake's own make, started from here, would name every folder it enters.
MAKEFLAGS += --no-print-directory

# $(call needs,JOB...): installs from Debian what the jobs need and the
# machine lacks, saying what and why first (scripts/prerequisites.txt
# lists it all). NO_INSTALL=1 only checks: a missing tool a job cannot do
# without stops it with status 2.
needs = scripts/prerequisites $(1)

# The version, from the project() line of CMakeLists.txt.
VERSION      := $(shell awk '/^project.passgen VERSION/ { print $$3 }' CMakeLists.txt)
DIST         ?= dist
# Which random source CMake builds in: AUTO, getrandom or getentropy.
RANDOM       ?= AUTO
# Archives made from a commit are dated by it, so that two builds of one
# commit are the same bytes.
# Outside a clone (a source archive, say) there is no commit: then none is
# set, since tools such as groff refuse an empty one.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

.PHONY: all help prerequisites configure build run test install uninstall package check-package lint \
        lint-man bench check-sanitize check-valgrind fuzz windows test-windows static release \
        check-release check-reproducible dist rpm arch check-fresh clean web check-web

all: build

help:
	@echo "make [build]             passgen alone, in Release, into build/"
	@echo "make run                 build passgen and start it"
	@echo "make prerequisites       what each job would install from Debian, installing nothing"
	@echo "make test                passgen and its tests, run through CTest"
	@echo "make install [PREFIX=]   install under PREFIX (/usr/local)"
	@echo "make uninstall [PREFIX=] remove what make install put there"
	@echo "make lint                manual page, clang-format and clang-tidy checks"
	@echo "make package             the Debian package, in build/"
	@echo "make check-package       lintian, hardening-check and a second build of it"
	@echo "make check-sanitize      the tests under ASan and UBSan [RANDOM=getentropy]"
	@echo "make check-valgrind      a session under valgrind"
	@echo "make fuzz                each fuzzer for FUZZ_SECONDS"
	@echo "make windows | arm64 | s390x             cross-builds"
	@echo "make test-windows | test-arm64 | test-s390x   their tests, under wine or qemu"
	@echo "make static              a fully static Linux x86-64 passgen, in build-static/"
	@echo "make release             archives for Linux x86-64 and arm64 and Windows, in dist/"
	@echo "make check-release       checks the archives: sums, contents, static binaries, tests"
	@echo "make check-reproducible  make release again elsewhere and compare the bytes"
	@echo "make dist                the source archive, in dist/"
	@echo "make rpm | arch          an .rpm or an Arch package from the recipes in packaging/"
	@echo "make web                 the web page, one offline file: $(WEB_PAGE)"
	@echo "make check-web           the page in node and in headless Chromium, against passgen"
	@echo "make bench               benchmarks, and passgen against its peers"
	@echo "make check-fresh         make run and make test in a minimal Debian 12 root"
	@echo "make clean               remove every build folder"

prerequisites:
	@scripts/prerequisites --list

configure:
	@$(call needs,build)
	@$(call configure,$(BUILD),$(BUILD_TYPE))

# passgen alone; `make test` builds the tests too.
# Quiet when there is nothing to build: neither Ninja's "no work to do"
# nor the Makefile generator's "Built target" lines stand before passgen's
# banner in `make run`.
build: configure
	@bash -o pipefail -c 'cmake --build $(BUILD) --target passgen | \
	  { grep -v -e "^ninja: no work to do\.$$" -e "Built target" || true; }'

run: build
	@$(BUILD)/passgen

test:
	@$(call needs,build test)
	@$(call configure,$(BUILD),$(BUILD_TYPE),-DPASSGEN_TESTS=ON -DPASSGEN_RANDOM=$(RANDOM))
	@cmake --build $(BUILD)
	@$(CTEST) --test-dir $(BUILD)

# Installs bin/passgen, its manual page, shell completions and docs under
# PREFIX (and DESTDIR, if set).
# CMake's line per file is left out; what the user must add is not.
install: build
	@bash -o pipefail -c 'cmake --install $(BUILD) --prefix $(PREFIX) | \
	  { grep -v -e "^-- Install" -e "^-- Up-to-date" -e "^-- Manifest" || true; }'
	@echo "installed passgen under $(PREFIX); 'make uninstall PREFIX=$(PREFIX)' removes it"

# Removes what make install put under PREFIX, from the manifest it left
# there, so it needs no build folder.
uninstall:
	@scripts/uninstall $(PREFIX)

# A Debian package, passgen_<version>_<arch>.deb, in the build folder, built
# by dpkg-buildpackage and debhelper from a copy of the tree.
package:
	@$(call needs,build web package)
	@scripts/build-deb $(BUILD)

# Formatting and static analysis; both must pass clean.
SOURCES = $(shell find src test bench fuzz -name '*.cc' -o -name '*.h')
# The Windows and web units are checked by their builds' compilers instead.
TIDY_SOURCES = $(filter-out src/random/bcrypt_random.cc src/streams/windows_streams.cc \
  src/handoff/windows_clipboard.cc src/random/webcrypto_random.cc src/config/no_config_file.cc \
  src/web/page_entry.cc,$(wildcard src/*.cc src/*/*.cc))
# Each step says when it starts, and clang-tidy (two minutes) names each
# file as it passes, two at a time.
lint: configure
	@$(call needs,lint)
	@$(MAKE) -s lint-man
	@echo "== clang-format: $(words $(SOURCES)) files"
	@clang-format --dry-run --Werror $(SOURCES)
	@echo "== clang-tidy: $(words $(TIDY_SOURCES)) files"
	@printf '%s\n' $(TIDY_SOURCES) | xargs -P 2 -I{} sh -c \
	  'report=$$(clang-tidy --quiet -p $(BUILD) {} 2>&1) || { echo "$$report"; exit 255; }; echo " clean: {}"'
	@echo "lint: clean"

# The manual page, under the C locale: only warnings about the page itself
# count, not man's own about a locale the machine lacks.
lint-man:
	@echo "== man --warnings doc/passgen.1"
	@report=$$(LC_ALL=C man --warnings -l doc/passgen.1 2>&1 >/dev/null); \
	  [ -z "$$report" ] || { echo "$$report"; exit 1; }

# lintian and hardening-check on the package, its Depends and contents, a
# second build compared byte for byte, and a build with a tool missing.
check-package: package
	@$(call needs,check-package)
	@scripts/check-package $(BUILD)

# The whole suite again, built with AddressSanitizer and UBSan (and with the
# random source RANDOM names: CI runs it with getentropy).
check-sanitize:
	@$(call needs,build test)
	@$(call configure,build-sanitize,Debug,-DPASSGEN_SANITIZE=ON -DPASSGEN_TESTS=ON -DPASSGEN_RANDOM=$(RANDOM))
	@cmake --build build-sanitize
	@$(CTEST) --test-dir build-sanitize

# A short session of the real binary under memcheck; any error fails it.
check-valgrind: build
	@$(call needs,check-valgrind)
	@printf '8\n0\n-3 -1 4\nabc def\n12abc\n+5\r\n99999999999\n100000\n' | \
	  valgrind --quiet --error-exitcode=1 --leak-check=full \
	  --errors-for-leak-kinds=definite,indirect $(BUILD)/passgen >/dev/null
	@echo "valgrind: no errors"

# Each fuzzer (the dialogue, the rules language, site names and sites
# files, word files, config files) for FUZZ_SECONDS, from its
# seed corpus in fuzz/; what it finds goes to build-fuzz/<name>_corpus,
# crashing inputs to build-fuzz/. A fuzzer uses one processor, so JOBS of
# them run side by side, each with its log in build-fuzz/<name>.log, shown
# in full when it fails and by its final figures when not.
FUZZERS := dialogue rules sites words config
fuzz:
	@$(call needs,build fuzz)
	@export CXX=clang++; $(call configure,build-fuzz,RelWithDebInfo,-DPASSGEN_FUZZ=ON -DPASSGEN_TESTS=OFF)
	@cmake --build build-fuzz
	@printf '%s\n' $(FUZZERS) | xargs -P $(JOBS) -I{} sh -c ' \
	  echo "== fuzzing the {} parser for $(FUZZ_SECONDS) s"; \
	  mkdir -p build-fuzz/{}_corpus; \
	  if ./build-fuzz/fuzz/{}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/{}- \
	    build-fuzz/{}_corpus fuzz/{}_corpus >build-fuzz/{}.log 2>&1; then \
	    grep -E "^(Done|stat::number_of_executed_units)" build-fuzz/{}.log | sed "s/^/ {}: /"; \
	  else cat build-fuzz/{}.log; echo "fuzz: the {} fuzzer failed"; exit 255; fi'


# The web page: passgen compiled to WebAssembly by Debian's emscripten in
# build-web/, and put together with its script and style into one file
# that holds everything it needs (see scripts/build-web).
WEB_PAGE := $(BUILD)/web/passgen.html
web:
	@$(call needs,web)
	@scripts/build-web build-web $(WEB_PAGE) $(VERSION) $(WERROR)
	@echo "built $(WEB_PAGE): $$(wc -c <$(WEB_PAGE)) bytes, $$(gzip -9n <$(WEB_PAGE) | wc -c) gzipped"

# The page's module under node against passgen, and the page in headless
# Chromium (Debian's python3-selenium, hence Debian's python3); its
# screenshots are left beside the page.
check-web: web build
	@$(call needs,check-web)
	@/usr/bin/python3 -B test/web_test.py $(WEB_PAGE) $(BUILD)/passgen

# passgen.exe, a statically linked 64-bit Windows console program, cross-built
# with mingw-w64 into build-windows/.
configure-windows:
	@$(call needs,build windows $(call emulator_for,windows))
	@$(call configure,build-windows,Release,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
windows: configure-windows
	@cmake --build build-windows
	@echo "built build-windows/passgen.exe"

# $(call emulator_for,TARGET): the job that installs TARGET's emulator, when
# its tests are asked for. CMake looks for the emulator when it configures
# the build, so it must be there before, or the tests would be run as
# scripts.
emulator_for = $(if $(filter test-$(1),$(MAKECMDGOALS)),test-$(1))

# passgen cross-built for 64-bit ARM and for big-endian IBM Z (s390x) with
# Debian's cross compilers into build-arm64/ and build-s390x/; their tests
# run under qemu-user. The arm64 passgen is the release archive's, fully
# static, so its tests test that binary.
CROSS_TARGETS := arm64 s390x
triplet_arm64 := aarch64-linux-gnu
triplet_s390x := s390x-linux-gnu
options_arm64 := -DPASSGEN_STATIC=ON
.PHONY: $(CROSS_TARGETS) $(addprefix test-,$(CROSS_TARGETS)) $(addprefix configure-,$(CROSS_TARGETS)) \
        configure-windows
$(addprefix configure-,$(CROSS_TARGETS)): configure-%:
	@$(call needs,build $* $(call emulator_for,$*))
	@$(call configure,build-$*,Release,-DCMAKE_TOOLCHAIN_FILE=cmake/$(triplet_$*).cmake $(options_$*))
$(CROSS_TARGETS): %: configure-%
	@cmake --build build-$@
	@echo "built build-$@/passgen"

# CTest runs each test program whole here, so the reasons of the GoogleTest
# cases that skipped themselves are read back from its log.
$(addprefix test-,$(CROSS_TARGETS)): test-%: %
	@$(call needs,test-$*)
	@$(CTEST) --test-dir build-$*
	@grep -h -A1 ': Skipped$$' build-$*/Testing/Temporary/LastTest.log | \
	  grep -v -e ': Skipped$$' -e '^--$$' | sed 's/^/skipped under emulation: /' || true

# The unit and pipe-level tests of the Windows build, run under wine, in a
# wine prefix of the build's own. (Quiet wine, and no offer to fetch its
# .NET or browser add-ons.) One at a time: wine processes started side by
# side raced to set up the prefix and its server, and a test failed to start
# now and then. A server kept running through the tests spares each its
# start.
WINE       := $(firstword $(shell command -v wine64 wine 2>/dev/null) /usr/lib/wine/wine64)
WINESERVER := $(firstword $(shell command -v wineserver64 wineserver 2>/dev/null) /usr/lib/wine/wineserver64)
test-windows: windows
	@$(call needs,test-windows)
	@header=$$(x86_64-w64-mingw32-objdump -p build-windows/passgen.exe); \
	  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do \
	    echo "$$header" | grep -q "^[[:space:]]*$$flag$$" || { echo "passgen.exe lacks $$flag"; exit 1; }; \
	  done; echo "passgen.exe: ASLR with high-entropy addresses and DEP"
	@export WINEPREFIX=$(CURDIR)/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="; \
	  $(WINE) build-windows/passgen.exe --version >/dev/null 2>&1; $(WINESERVER) -p; \
	  $(CTEST) --parallel 1 --test-dir build-windows; status=$$?; $(WINESERVER) -k; exit $$status

# passgen linked with no shared library at all, as the Linux release
# archives carry it.
static:
	@$(call needs,build)
	@$(call configure,build-static,Release,-DPASSGEN_STATIC=ON -DPASSGEN_TESTS=OFF)
	@cmake --build build-static --target passgen

# The release archives, each with SHA256SUMS, in DIST: passgen for Linux
# x86-64 and arm64 (static) and for Windows, with its manual page,
# completions, licences and notices. Only passgen is built, in the folders
# of the static, arm64 and windows targets; see scripts/pack-release.
release: static configure-arm64 configure-windows web
	@$(call needs,release)
	@[ -n "$(SOURCE_DATE_EPOCH)" ] || { echo "make release: no commit to date the archives by; set SOURCE_DATE_EPOCH"; exit 1; }
	@cmake --build build-arm64 --target passgen
	@cmake --build build-windows --target passgen
	@python3 -B scripts/pack-release $(VERSION) $(DIST) linux-x86_64=build-static/passgen \
	  linux-aarch64=build-arm64/passgen windows-x86_64=build-windows/passgen.exe web=$(WEB_PAGE)

# The archives checked as a user would get them; the x86-64 binary also
# runs the end-to-end tests of BUILD's suite (built here if need be).
check-release: release
	@$(call needs,test check-release)
	@$(call configure,$(BUILD),$(BUILD_TYPE),-DPASSGEN_TESTS=ON -DPASSGEN_RANDOM=$(RANDOM))
	@cmake --build $(BUILD)
	@scripts/check-release $(DIST) $(VERSION) $(BUILD)

# A second `make release` in a copy of the tree elsewhere, compared byte for
# byte with DIST.
check-reproducible: release
	@scripts/check-reproducible $(DIST) $(WERROR)

# The source archive packagers start from, of the last commit.
dist:
	@$(call needs,dist)
	@mkdir -p $(DIST)
	@git archive --format=tar --prefix=passgen-$(VERSION)/ HEAD | gzip -9n >$(DIST)/passgen-$(VERSION).tar.gz
	@echo "wrote $(DIST)/passgen-$(VERSION).tar.gz"

# The packaging recipes in packaging/, built from that archive with
# Debian's rpmbuild and makepkg, and the files of each package checked.
# RPMBUILD_OPTIONS=--without check and MAKEPKG_OPTIONS=--nocheck skip the
# recipes' own test runs.
rpm: dist
	@$(call needs,rpm)
	@scripts/build-rpm $(DIST)/passgen-$(VERSION).tar.gz $(BUILD)/rpm $(RPMBUILD_OPTIONS)
arch: dist
	@$(call needs,arch)
	@scripts/build-arch $(DIST)/passgen-$(VERSION).tar.gz $(BUILD)/arch $(MAKEPKG_OPTIONS)

# Microbenchmarks of the generator core, then passgen against its peers,
# in a build folder of their own, so that the benchmark option does not
# change what build/ holds; the static binary of the release archives; and
# the web page beside the console program.
bench: static web
	@$(call needs,bench)
	@$(call configure,build-bench,Release,-DPASSGEN_BENCH=ON -DPASSGEN_TESTS=OFF)
	@cmake --build build-bench
	@./build-bench/bench/generator_bench
	@python3 -B bench/compare.py build-bench/passgen --release build-static/passgen
	@/usr/bin/python3 -B bench/web.py $(WEB_PAGE) build-bench/passgen

# make run, then make test, as root in a minimal Debian 12 root made by
# mmdebstrap (apt and make, nothing else), with the last commit put in it.
# The bare root is kept in $(BUILD)/fresh-root.tar for the next run.
check-fresh:
	@$(call needs,check-fresh)
	@scripts/check-fresh $(BUILD)

clean:
	rm -rf build build-* $(DIST)
