# Thin wrappers over scripts/ and CMake. `make test` and `make run` set up everything
# on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
# Debian's Tesseract uses OpenMP; more than one thread per recognition only burns CPU.
export OMP_THREAD_LIMIT := 1

.PHONY: deps configure build test run bench clean

deps:
	@scripts/install-deps >/dev/null

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS) --timeout 900

run: build
	@scripts/run $(BUILD)

bench: configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD)
