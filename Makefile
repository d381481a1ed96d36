# Thin wrappers over CMake. `make run` starts ORBECK in run/, `make test` builds and runs every
# test, `make crashtest` kills ORBECK hundreds of times while it writes a book.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: build test crashtest run bench install clean

build:
	cmake -S . -B $(BUILD) -DORBECK_BUILD_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Hundreds of SIGKILLs at random moments of the commands that write a book (make test runs 30).
crashtest: build
	CRASH_KILLS=$${CRASH_KILLS:-300} bash tests/e2e/crash_test.sh $(BUILD)/orbeck

run: build
	sh tools/prepare_run.sh run
	cd run && ORBECK_PRINTER="$${ORBECK_PRINTER:-$(CURDIR)/run/printer.txt}" ../$(BUILD)/orbeck

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DORBECK_BUILD_TESTS=OFF -DORBECK_BUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j$(JOBS) --target orbeck_bench
	$(BUILD)-bench/bench/orbeck_bench $(CURDIR)/$(BUILD)-bench/results.json

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD)-bench
