# One command per job; CMake does the work. See README.md.

BUILD      ?= build
BUILD_TYPE ?= Release
WERROR     ?= OFF
GENERATOR  := $(if $(shell command -v ninja),-G Ninja,)
CONFIGURE  := cmake -S . $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPASSGEN_WERROR=$(WERROR)

.PHONY: all build run test clean

all: build

build:
	@$(CONFIGURE) -B $(BUILD) >/dev/null
	@cmake --build $(BUILD)

run: build
	@./$(BUILD)/passgen

test: build
	@ctest --test-dir $(BUILD) --output-on-failure

clean:
	rm -rf build build-*
