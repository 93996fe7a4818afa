# Calcport: set up, build, run and test with one command each.
BUILD ?= build
TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DCALCPORT_WERROR=ON
endif

.PHONY: all deps configure build run test bench fuzz sanitize install package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Starts Calcport on the built-in virtual calculator (a TI-85 unless MODEL says otherwise). Only
# the program (the virtual calculator is part of it) is built, and it starts in a folder of the
# build tree, so that what the demo receives and saves (link.cfg too) stays out of the sources.
MODEL ?= ti85
DEMO ?= $(BUILD)/demo
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target calcport
	@mkdir -p $(DEMO)
	@cd $(DEMO) && $(abspath $(BUILD))/calcport --virtual $(MODEL)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@$(BUILD)/calcport_bench

# Installs the binaries, the man page and README under PREFIX (DESTDIR honoured).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Builds the Debian package into $(BUILD)/packages.
package: build
	@cd $(BUILD) && cpack -G DEB

sanitize:
	@$(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_FLAGS="-DCALCPORT_SANITIZE=ON"

FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALCPORT_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz
