# Calcport: set up, build, run and test with one command each.
BUILD ?= build
TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DCALCPORT_WERROR=ON
endif

.PHONY: all deps configure build run test bench fuzz sanitize package-build install package clean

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

# install and package build in a tree of their own without the tests and the bench program, so
# that only what is installed is built.
PACKAGE_BUILD ?= build-package
package-build: deps
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DCALCPORT_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)

# Installs the stripped binaries, the man pages, README, the copyright and the changelog under
# PREFIX (DESTDIR honoured).
PREFIX ?= /usr/local
install: package-build
	@cmake --install $(PACKAGE_BUILD) --prefix $(PREFIX)

# Builds the Debian package into $(PACKAGE_BUILD)/packages.
package: package-build
	@cd $(PACKAGE_BUILD) && cpack -G DEB

sanitize:
	@$(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_FLAGS="-DCALCPORT_SANITIZE=ON"

FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALCPORT_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz $(PACKAGE_BUILD)
