# One command per job; CMake does the work. See README.md.

BUILD      ?= build
BUILD_TYPE ?= Release
WERROR     ?= OFF
GENERATOR  := $(if $(shell command -v ninja),-G Ninja,)
CONFIGURE  := cmake -S . $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPASSGEN_WERROR=$(WERROR)

.PHONY: all build run test bench clean

all: build

build:
	@$(CONFIGURE) -B $(BUILD) >/dev/null
	@cmake --build $(BUILD)

run: build
	@./$(BUILD)/passgen

test: build
	@ctest --test-dir $(BUILD) --output-on-failure

# Microbenchmarks of the generator core, then passgen against its peers.
bench:
	@$(CONFIGURE) -B $(BUILD) -DPASSGEN_BENCH=ON >/dev/null
	@cmake --build $(BUILD)
	@./$(BUILD)/bench/generator_bench
	@python3 bench/compare.py $(BUILD)/passgen

clean:
	rm -rf build build-*
