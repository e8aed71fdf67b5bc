# One command per job; CMake does the work. See README.md.

BUILD        ?= build
BUILD_TYPE   ?= Release
WERROR       ?= OFF
FUZZ_SECONDS ?= 60
NINJA        := $(if $(shell command -v ninja),-G Ninja,)

# $(call configure,FOLDER,BUILD TYPE,MORE CMAKE OPTIONS)
# A new folder gets Ninja when it is installed; an existing one keeps the
# generator it was made with (CMake refuses to switch), whoever made it.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,$(NINJA)) \
  -DCMAKE_BUILD_TYPE=$(2) -DPASSGEN_WERROR=$(WERROR) $(3) >/dev/null

PREFIX       ?= /usr/local

.PHONY: all configure build run test install package check-package lint lint-man bench \
        check-sanitize check-valgrind fuzz windows test-windows clean

all: build

configure:
	@$(call configure,$(BUILD),$(BUILD_TYPE))

# passgen alone; `make test` builds the tests too.
build: configure
	@cmake --build $(BUILD) --target passgen

run: build
	@$(BUILD)/passgen

test:
	@$(call configure,$(BUILD),$(BUILD_TYPE),-DPASSGEN_TESTS=ON)
	@cmake --build $(BUILD)
	@ctest --test-dir $(BUILD) --output-on-failure

# Installs bin/passgen, its manual page, shell completions and docs under
# PREFIX (and DESTDIR, if set).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, passgen_<version>_<arch>.deb, in the build folder, built
# by dpkg-buildpackage and debhelper from a copy of the tree.
package:
	@scripts/build-deb $(BUILD)

# Formatting and static analysis; both must pass clean.
SOURCES = $(shell find include src test bench fuzz -name '*.cc' -o -name '*.h')
# The Windows units are checked by the Windows build's compiler instead.
TIDY_SOURCES = $(filter-out src/bcrypt_random.cc src/windows_streams.cc,$(wildcard src/*.cc))
# Each step says when it starts, and clang-tidy (two minutes) names each
# file as it passes, two at a time.
lint: configure lint-man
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
	@scripts/check-package $(BUILD)

# The whole suite again, built with AddressSanitizer and UBSan.
check-sanitize:
	@$(call configure,build-sanitize,Debug,-DPASSGEN_SANITIZE=ON -DPASSGEN_TESTS=ON)
	@cmake --build build-sanitize
	@ctest --test-dir build-sanitize --output-on-failure

# A short session of the real binary under memcheck; any error fails it.
check-valgrind: build
	@printf '8\n0\n-3 -1 4\nabc def\n12abc\n+5\r\n99999999999\n100000\n' | \
	  valgrind --quiet --error-exitcode=1 --leak-check=full \
	  --errors-for-leak-kinds=definite,indirect $(BUILD)/passgen >/dev/null
	@echo "valgrind: no errors"

# Each fuzzer (the dialogue, the rules language, site names and sites
# files, word files) for FUZZ_SECONDS, from its
# seed corpus in fuzz/; what it finds goes to build-fuzz/<name>_corpus,
# crashing inputs to build-fuzz/.
FUZZERS := dialogue rules sites words
fuzz:
	@CXX=clang++ $(call configure,build-fuzz,RelWithDebInfo,-DPASSGEN_FUZZ=ON -DPASSGEN_TESTS=OFF)
	@cmake --build build-fuzz
	@set -e; for name in $(FUZZERS); do \
	  echo "== fuzzing the $$name parser for $(FUZZ_SECONDS) s"; \
	  mkdir -p build-fuzz/$${name}_corpus; \
	  ./build-fuzz/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build-fuzz/$${name}- \
	    build-fuzz/$${name}_corpus fuzz/$${name}_corpus; \
	done

# passgen.exe, a statically linked 64-bit Windows console program, cross-built
# with mingw-w64 into build-windows/.
windows:
	@$(call configure,build-windows,Release,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
	@cmake --build build-windows
	@echo "built build-windows/passgen.exe"

# passgen cross-built for 64-bit ARM and for big-endian IBM Z (s390x) with
# Debian's cross compilers into build-arm64/ and build-s390x/; their tests
# run under qemu-user.
CROSS_TARGETS := arm64 s390x
triplet_arm64 := aarch64-linux-gnu
triplet_s390x := s390x-linux-gnu
.PHONY: $(CROSS_TARGETS) $(addprefix test-,$(CROSS_TARGETS))
$(CROSS_TARGETS):
	@$(call configure,build-$@,Release,-DCMAKE_TOOLCHAIN_FILE=cmake/$(triplet_$@).cmake)
	@cmake --build build-$@
	@echo "built build-$@/passgen"

# CTest runs each test program whole here, so the reasons of the GoogleTest
# cases that skipped themselves are read back from its log.
$(addprefix test-,$(CROSS_TARGETS)): test-%: %
	@ctest --test-dir build-$* --output-on-failure
	@grep -h -A1 ': Skipped$$' build-$*/Testing/Temporary/LastTest.log | \
	  grep -v -e ': Skipped$$' -e '^--$$' | sed 's/^/skipped under emulation: /' || true

# The unit and pipe-level tests of the Windows build, run under wine, in a
# wine prefix of the build's own. (Quiet wine, and no offer to fetch its
# .NET or browser add-ons.)
test-windows: windows
	@header=$$(x86_64-w64-mingw32-objdump -p build-windows/passgen.exe); \
	  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do \
	    echo "$$header" | grep -q "^[[:space:]]*$$flag$$" || { echo "passgen.exe lacks $$flag"; exit 1; }; \
	  done; echo "passgen.exe: ASLR with high-entropy addresses and DEP"
	@WINEPREFIX=$(CURDIR)/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" \
	  ctest --test-dir build-windows --output-on-failure

# Microbenchmarks of the generator core, then passgen against its peers,
# in a build folder of their own, so that the benchmark option does not
# change what build/ holds.
bench:
	@$(call configure,build-bench,Release,-DPASSGEN_BENCH=ON -DPASSGEN_TESTS=OFF)
	@cmake --build build-bench
	@./build-bench/bench/generator_bench
	@python3 -B bench/compare.py build-bench/passgen

clean:
	rm -rf build build-*
