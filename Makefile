# Thin targets over CMake. `make play` builds a release binary and plays the bundled
# quest; `make test` builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; `make screenshots` remakes the pictures of the documentation.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
QUEST ?= examples/quest.qst

.PHONY: all play build test bench fuzz screenshots clean deps

all: build

deps:
	@./tools/install-deps.sh

build: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZOK_TESTS=OFF >/dev/null
	cmake --build build/release -j$(JOBS) --target zok_dos

play: build
	@if [ -f "$(QUEST)" ]; then ./build/release/zok_dos "$(QUEST)"; else ./build/release/zok_dos; fi

test: deps
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DZOK_SANITIZE=ON >/dev/null
	cmake --build build/test -j$(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZOK_TESTS=OFF -DZOK_BENCH=ON >/dev/null
	cmake --build build/bench -j$(JOBS)
	@if [ -x bench/run.sh ]; then bench/run.sh build/bench; else echo "no benchmarks yet"; fi

# `make fuzz` builds the libFuzzer targets with clang into build/fuzz; fuzz/run.sh runs
# them (docs/fuzzing.md).
fuzz:
	@./tools/install-deps.sh fuzz
	CXX=clang++ cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/fuzz -j$(JOBS) --target zok_fuzz_load zok_fuzz_front_end zok_fuzz_game

# `make screenshots` writes the pictures of the documentation anew with the program:
# docs/images/quest.svg (the README's, played from docs/images/quest.keys) and the
# guide's pictures of its own examples (tools/doc_examples.sh).
screenshots: build
	./tools/doc_examples.sh pictures build/release/zok_dos

clean:
	rm -rf build
