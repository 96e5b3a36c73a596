# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
# Expanded where a recipe uses it, after `deps` has installed ninja on a fresh machine.
CMAKE_GEN = $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps run test test-sanitize test-release test-tsan test-fuzz test-reach fuzz bench format clean

all: run

deps:
	@./tools/install-deps.sh

build/release/CMakeCache.txt: | deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build/test/CMakeCache.txt: | deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON

build/tsan/CMakeCache.txt: | deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKIV_TSAN=ON -DKIV_BENCH=OFF

build/reach/CMakeCache.txt: | deps
	cmake -S . -B build/reach $(CMAKE_GEN) -DKIV_REACH=ON

build/fuzz/CMakeCache.txt: | deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKIV_FUZZ=ON

# Without ORLQ_DEFINE_URL the program plays the sample game against the local stand-in server,
# which runs until the program ends; with it set, the program reaches that service.
run: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target orlq orlq_standin orlq_sample_resources
	./tools/run-with-standin.sh build/release

# Five suites: every test under AddressSanitizer and UndefinedBehaviorSanitizer; every test in
# the optimised build that `make run` uses; the threaded modules' tests under ThreadSanitizer;
# every fuzz target, built with clang, run once over its seeds (a fixed few runs without seeds);
# the program alone, unoptimised, whose link names every function nothing refers to
# (tools/unreached.txt).
# Most tests wait on servers, workers and windows rather than compute, so at least eight run at
# once even on a machine with fewer cores.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && echo $$n || echo 8)
# Xvfb resets itself when its last client disconnects and drops a client that connects meanwhile,
# which then cannot open the display or dies of SIGPIPE: a window test starting as another ends.
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"
CTEST := $(XVFB) ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

# Every suite runs even when an earlier one fails; the target fails when any did.
# The failed tests of every suite are listed again at the end, with the end of their output.
test:
	@failed=""; \
	for suite in test-sanitize test-release test-tsan test-fuzz test-reach; do $(MAKE) $$suite || failed="$$failed $$suite"; done; \
	[ -z "$$failed" ] || { echo "== failed suites:$$failed"; ./tools/test-failures.sh build/test build/release build/tsan build/fuzz build/reach; exit 1; }

test-sanitize: deps build/test/CMakeCache.txt
	cmake --build build/test -j $(JOBS)
	cd build/test && rm -f Testing/Temporary/LastTestsFailed.log && $(CTEST)

test-release: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS)
	cd build/release && rm -f Testing/Temporary/LastTestsFailed.log && $(CTEST)

test-tsan: deps build/tsan/CMakeCache.txt
	cmake --build build/tsan -j $(JOBS) --target kiv_test_programs
	cd build/tsan && rm -f Testing/Temporary/LastTestsFailed.log && $(CTEST)

test-fuzz: deps build/fuzz/CMakeCache.txt
	cmake --build build/fuzz -j $(JOBS) --target kiv_fuzzers
	cd build/fuzz && rm -f Testing/Temporary/LastTestsFailed.log && $(CTEST)

test-reach: deps build/reach/CMakeCache.txt
	cmake --build build/reach -j $(JOBS) --target orlq
	cd build/reach && rm -f Testing/Temporary/LastTestsFailed.log && ctest --output-on-failure -j 2 --timeout 600

bench: deps build/release/CMakeCache.txt
	cmake --build build/release -j $(JOBS) --target kiv_bench kiv_http_bench kiv_lua_bench kiv_sound_bench kiv_texture_bench kiv_sprite_bench kiv_effects_bench kiv_ui_bench kiv_text_bench kiv_disk_bench
	cd build/release && failed=""; \
	for b in kiv_bench kiv_http_bench kiv_lua_bench kiv_sound_bench kiv_texture_bench kiv_effects_bench kiv_text_bench kiv_disk_bench; do \
		./bench/$$b || failed="$$failed $$b"; \
	done; \
	for b in kiv_sprite_bench kiv_ui_bench; do \
		$(XVFB) ./bench/$$b || failed="$$failed $$b"; \
	done; \
	if [ -n "$$failed" ]; then echo "benchmarks that missed a target:$$failed"; exit 1; fi

# libFuzzer targets are built with clang; each runs for FUZZ_SECONDS. Then the script fuzzer of the
# game tests runs new seeds in the sanitizer build (KIV_SCRIPT_FUZZ_SEEDS, KIV_SCRIPT_FUZZ_STEPS,
# KIV_SCRIPT_FUZZ_FIRST_SEED and KIV_SCRIPT_FUZZ_JOBS set how many, how long, from where and how many
# at once; see fuzz/run-script-fuzzer.sh).
FUZZ_SECONDS ?= 30
fuzz: deps build/test/CMakeCache.txt build/fuzz/CMakeCache.txt
	cmake --build build/fuzz -j $(JOBS) --target kiv_fuzzers
	cmake --build build/test -j $(JOBS) --target kiv_game_tests
	@status=0; \
	./fuzz/run-all.sh build/fuzz/fuzz $(FUZZ_SECONDS) || status=1; \
	./fuzz/run-script-fuzzer.sh build/test/tests/kiv_game_tests || status=1; \
	exit $$status

format:
	find native sources platform tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format -i

clean:
	rm -rf build
