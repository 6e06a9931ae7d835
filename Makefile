# Thin targets over CMake. `make play` builds a release binary and plays the bundled
# quest (or QUEST=FILE); `make install` puts the program, its manual page, its
# documents and the bundled quest under PREFIX (DESTDIR before it, for packaging);
# `make deb` builds the Debian package; `make test` builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, the web player's in Chromium and the
# package's included; `make bench` runs the benchmarks (the web player's start in
# Chromium too); `make screenshots` remakes the pictures of the documentation;
# `make web` builds the web player into build/web and `make web-serve` serves it on
# this machine.
# Builds say what they build and how far they have got (tools/build.sh); the
# compiler's output is in the build folder's build.log, and shown when a build fails.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
QUEST ?= examples/quest.qst
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all play build install uninstall deb test bench fuzz screenshots clean deps web web-serve

all: build

deps:
	@./tools/install-deps.sh

# Only what playing needs (no test or benchmark libraries).
build:
	@./tools/install-deps.sh play
	@JOBS=$(JOBS) ./tools/build.sh build/release zok_dos -DCMAKE_BUILD_TYPE=Release -DZOK_TESTS=OFF

play: build
	@./build/release/zok_dos "$(QUEST)"

install: build
	@./tools/install.sh install "$(DESTDIR)" "$(PREFIX)" build/release/zok_dos

uninstall:
	@./tools/install.sh uninstall "$(DESTDIR)" "$(PREFIX)"

# The Debian package, from a copy of the source tree in build/deb, checked by lintian
# (tools/make_deb.sh).
deb:
	@./tools/install-deps.sh deb
	@JOBS=$(JOBS) ./tools/make_deb.sh build/deb

# The tests' build uses make; the layering test builds its probes with Ninja as well,
# in a folder of its own.
test: deps deb web build/web-test/node_modules/.package-lock.json
	@GENERATOR="Unix Makefiles" JOBS=$(JOBS) ./tools/build.sh build/test all \
	  -DCMAKE_BUILD_TYPE=Debug -DZOK_SANITIZE=ON \
	  -DZOK_WEB_DIR=$(CURDIR)/build/web -DZOK_WEB_MODULES=$(CURDIR)/build/web-test/node_modules \
	  -DZOK_DEB=$(CURDIR)/build/deb/zok-dos.deb
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

bench: web build/web-test/node_modules/.package-lock.json
	@./tools/install-deps.sh bench
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZOK_TESTS=OFF -DZOK_BENCH=ON >/dev/null
	cmake --build build/bench -j$(JOBS)
	@if [ -x bench/run.sh ]; then bench/run.sh build/bench; else echo "no benchmarks yet"; fi

# The web player: the same program compiled to WebAssembly with Debian's emscripten
# (whose JS optimizer finds its Node modules through NODE_PATH), and its page.
EMSDK_ENV = NODE_PATH=/usr/share/nodejs
# `make web-serve` serves the page on this machine only; HOST=0.0.0.0 (or an address
# of one interface) on the command line lets other machines of the network play it
# too. A HOST in the environment (some shells set it to the machine's name) does not
# count.
ifneq ($(origin HOST),command line)
HOST := 127.0.0.1
endif
PORT ?= 8000

web:
	@./tools/install-deps.sh web
	@$(EMSDK_ENV) CONFIGURE="emcmake cmake" JOBS=$(JOBS) ./tools/build.sh build/web-cmake zok_web \
	  -DCMAKE_BUILD_TYPE=Release -DZOK_TESTS=OFF -DZOK_WEB_OUT=$(CURDIR)/build/web

# The browser test's driver, puppeteer-core, and axe-core, which checks the page's
# accessibility, from npm as the lock file pins them; puppeteer-core drives Debian's
# Chromium (install-deps.sh web-test installs it and npm).
build/web-test/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	@./tools/install-deps.sh web-test
	mkdir -p build/web-test
	cp tests/web/package.json tests/web/package-lock.json build/web-test/
	cd build/web-test && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error

web-serve: web
	@echo "serving build/web at http://$(HOST):$(PORT)/ (HOST= and PORT= change it)"
	cd build/web && python3 -m http.server --bind "$(HOST)" "$(PORT)"

# `make fuzz` builds the libFuzzer targets with clang into build/fuzz; fuzz/run.sh runs
# them (docs/fuzzing.md).
fuzz:
	@./tools/install-deps.sh fuzz
	CXX=clang++ cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/fuzz -j$(JOBS) --target zok_fuzz_load zok_fuzz_front_end zok_fuzz_game zok_fuzz_twins zok_fuzz_check_play zok_fuzz_key_script

# `make screenshots` writes the pictures of the documentation anew with the program:
# docs/images/quest.svg (the README's, played from docs/images/quest.keys), the
# bundled quest's map docs/images/quest_map.svg (--map, laid out by Graphviz) and the
# guide's pictures of its own examples (tools/doc_examples.sh).
screenshots: build
	./tools/doc_examples.sh pictures build/release/zok_dos

clean:
	rm -rf build
