# Thin wrappers over CMake. `make run` starts ORBECK in run/, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: build test run bench install clean

build:
	cmake -S . -B $(BUILD) -DORBECK_BUILD_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

run: build
	sh tools/prepare_run.sh run
	cd run && ORBECK_PRINTER="$${ORBECK_PRINTER:-$(CURDIR)/run/printer.txt}" ../$(BUILD)/orbeck

bench:
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DORBECK_BUILD_TESTS=OFF -DORBECK_BUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j$(JOBS) --target orbeck_bench
	$(BUILD)-bench/bench/orbeck_bench

# Only the program, in a build directory of its own configured for PREFIX (the help text and
# the man page name the installed sample ORBECK.CFG); DESTDIR stages the files elsewhere.
install:
	cmake -S . -B $(BUILD)-install -DCMAKE_BUILD_TYPE=Release -DORBECK_BUILD_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD)-install -j$(JOBS) --target orbeck
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)-install --strip

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-install
