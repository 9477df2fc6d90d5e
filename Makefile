# Thin wrappers over scripts/ and CMake. `make test` and `make run` set up everything
# on a fresh Debian 12 machine.
BUILD ?= build
# nproc obeys OMP_THREAD_LIMIT and OMP_NUM_THREADS; count the processors this process may use without them.
JOBS ?= $(shell env -u OMP_THREAD_LIMIT -u OMP_NUM_THREADS nproc)
# Debian's Tesseract uses OpenMP; more than one thread per recognition only burns CPU.
export OMP_THREAD_LIMIT := 1

SANITIZE_BUILD ?= build-sanitize

.PHONY: deps configure build test check-sanitize run bench deb clean

deps:
	@scripts/install-deps >/dev/null

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) --parallel $(JOBS)

# A test that fails is run once more: the tests that drive real compositors, toolkits and buses
# wait on other programs, which a machine busy with other builds can hold past a deadline; a test
# that fails twice fails the run.
test: build
	@cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS) --timeout 900 --repeat until-pass:2

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
# its own: a finding ends the test that made it.
check-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_SANITIZE=ON -DQUILLORY_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) --parallel $(JOBS)
	@cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --parallel $(JOBS) --timeout 900

run: build
	@scripts/run $(BUILD)

bench: configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

# The Debian package of this build, in $(BUILD)/package/; `sudo apt install ./$(BUILD)/package/quillory_*.deb`
# installs it.
deb: build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/package/quillory_*.deb

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
