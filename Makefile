# Thin wrappers over CMake. `make run` starts ORBECK in run/, `make test` builds and runs every
# test, `make crashtest` kills ORBECK hundreds of times while it writes a book.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# One fuzz target per tests/fuzz/NAME_fuzz.cpp.
FUZZ_TARGETS = $(patsubst tests/fuzz/%_fuzz.cpp,%,$(wildcard tests/fuzz/*_fuzz.cpp))

.PHONY: build build-sanitize test crashtest run bench fuzz install clean

build:
	cmake -S . -B $(BUILD) -DORBECK_BUILD_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)

# The unit, scenario and fuzz-replay tests once more under AddressSanitizer, LeakSanitizer and
# UBSan, in a build directory of their own (the end-to-end tests run the normal binary only).
build-sanitize:
	cmake -S . -B $(BUILD)-asan -DORBECK_BUILD_TESTS=ON -DORBECK_SANITIZE=ON
	cmake --build $(BUILD)-asan -j$(JOBS) --target orbeck_tests $(addprefix fuzz_,$(FUZZ_TARGETS))

# First installs what the build and the tests lack (tools/install_test_packages.sh); what it
# cannot install is named, and the tests that need it are reported as skipped.
test:
	bash tools/install_test_packages.sh || true
	$(MAKE) build build-sanitize
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS) -E '^e2e\.'

# Hundreds of SIGKILLs at random moments of the commands that write a book (make test runs 30),
# and of a sync of a book and its folder (make test runs 24).
crashtest: build
	CRASH_KILLS=$${CRASH_KILLS:-300} bash tests/e2e/crash_test.sh $(BUILD)/orbeck
	SYNC_KILLS=$${SYNC_KILLS:-300} bash tests/e2e/sync_kill_test.sh $(BUILD)/orbeck

run: build
	sh tools/prepare_run.sh run
	cd run && ORBECK_PRINTER="$${ORBECK_PRINTER:-$(CURDIR)/run/printer.txt}" ../$(BUILD)/orbeck

# The figures of the program as `make build` makes it ($(BUILD)/orbeck, configured as there),
# and of the same library code in process, built alike beside it. BENCH_ONLY=TEXT runs only
# the figures whose name holds TEXT.
bench:
	cmake -S . -B $(BUILD) -DORBECK_BUILD_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS) --target orbeck
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=$$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' \
	  $(BUILD)/CMakeCache.txt) -DORBECK_BUILD_TESTS=OFF -DORBECK_BUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j$(JOBS) --target orbeck_bench
	$(BUILD)-bench/bench/orbeck_bench $(CURDIR)/$(BUILD)/orbeck $(CURDIR)/$(BUILD)-bench/results.json \
	  "$(BENCH_ONLY)"

# The targets work in a scratch directory of their own, so every path they are given is absolute.
FUZZ_DIR = $(abspath $(BUILD)-fuzz)
# Each libFuzzer target for FUZZ_SECONDS, starting from its committed seed corpus; the inputs it
# finds go to $(BUILD)-fuzz/corpus/, a crash or failed property to $(BUILD)-fuzz/crash-*.
fuzz:
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DORBECK_FUZZ=ON -DORBECK_BUILD_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j$(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t && \
	  $(FUZZ_DIR)/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus/$$t $(CURDIR)/tests/fuzz/corpus/$$t || exit 1; \
	done

# Only the program, in a build directory of its own configured for PREFIX (the help text and
# the man page name the installed sample ORBECK.CFG); DESTDIR stages the files elsewhere.
install:
	cmake -S . -B $(BUILD)-install -DCMAKE_BUILD_TYPE=Release -DORBECK_BUILD_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD)-install -j$(JOBS) --target orbeck
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)-install --strip

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-install
