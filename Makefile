# Thin wrapper over CMake: `make`, `make test`, `make demo`, `make bench`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo bench package fuzz lint images clean
FUZZ_SECONDS ?= 60

all: build

build:
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPLUME_TESTS=OFF -DPLUME_BENCH=OFF >/dev/null
	@cmake --build build -j $(JOBS)

test:
	@tools/install_dependencies.sh test
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPLUME_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS)
	@# A test that hangs ends at ten minutes, not at ctest's 25.
	@cd build-test && ctest --output-on-failure --timeout 600 -j $(JOBS)

# The build stays quiet (its log is build/build.log), so that the display
# and the lines after it are what shows.
demo:
	@tools/install_dependencies.sh demo
	@mkdir -p build
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPLUME_TESTS=OFF -DPLUME_BENCH=OFF >build/build.log 2>&1 \
		&& cmake --build build -j $(JOBS) >>build/build.log 2>&1 || { cat build/build.log; exit 1; }
	@tools/demo.sh build

bench:
	@tools/install_dependencies.sh bench
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPLUME_TESTS=OFF -DPLUME_BENCH=ON >/dev/null
	@cmake --build build -j $(JOBS)
	@build/plume_bench build/plume build/fsync_floor 25
	@build/plumeview_bench build/plumeview build/plume build/examples 25
	@build/plumedat_bench build/plumedat examples/thoughts.txt 3
	@build/plumecfg_bench build/plumecfg examples/PLUME.CFG 7

lint:
	@tools/install_dependencies.sh lint
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPLUME_SANITIZE=ON >/dev/null
	@JOBS=$(JOBS) tools/lint.sh build-test

fuzz:
	@tests/fuzz/run_fuzz.sh . build-fuzz $(FUZZ_SECONDS)

# The README's pictures, made anew into docs/images/.
images:
	@tools/install_dependencies.sh test
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPLUME_SANITIZE=ON >/dev/null
	@cmake --build build-test -j $(JOBS) --target plume plumedat plumeview screen_images >/dev/null
	@tools/make_images.sh build-test

package:
	@tools/install_dependencies.sh package
	@tools/make_package.sh build

clean:
	rm -rf build build-test build-fuzz
