# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE_FLAGS ?=

.PHONY: run test build bootstrap sanitize sanitize-build tsan tsan-build bench clean monkey fuzz

bootstrap:
	@bash scripts/bootstrap

# Ninja when present (bootstrap installs it): it compiles every target's files as soon as a
# core is free instead of one target after another.
# CMAKE_ENV: the compiler for a new build folder. clang where there is one (bootstrap installs
# it): it compiles this code in less than half of GCC's time, at -O2 and at the tests' -O0, and
# the program it makes draws as fast. CC and CXX set in the environment choose another.
ifeq ($(origin CXX),environment)
CMAKE_ENV ?=
else
CMAKE_ENV ?= $(shell command -v clang++ >/dev/null 2>&1 && echo CC=clang CXX=clang++)
endif
$(BUILD)/CMakeCache.txt: | bootstrap
	$(CMAKE_ENV) cmake -S . -B $(BUILD) $$(command -v ninja >/dev/null && echo -G Ninja) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The program and the test programs (the benchmarks only with `make bench`).
build: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# The program alone.
run: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target vellmira
	./$(BUILD)/vellmira $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The suite under address and undefined-behaviour sanitizers in build-asan. Built with clang
# where there is one, and then the same build holds the fuzz targets (one compile for both);
# with GCC alone it has no fuzz targets.
SANITIZE_FLAGS = -DVM_SANITIZE=ON -DVM_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
sanitize-build: bootstrap
	@if command -v clang++ >/dev/null; then env="CC=clang CXX=clang++"; fuzz=-DVM_FUZZ=ON; fi; \
	$(MAKE) --no-print-directory build BUILD=build-asan CMAKE_ENV="$$env" \
	  CMAKE_FLAGS="$(SANITIZE_FLAGS) $$fuzz $(CMAKE_FLAGS)"

sanitize: sanitize-build
	cd build-asan && ctest --output-on-failure -j$(JOBS)

# The tests of the code that runs threads (threads_test) under the thread sanitizer, in
# build-tsan (clang only): only that program is built, and its tests run in parallel.
TSAN_FLAGS = -DVM_TSAN=ON -DVM_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
tsan-build: bootstrap
	@test -f build-tsan/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B build-tsan \
	  $$(command -v ninja >/dev/null && echo -G Ninja) $(TSAN_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-tsan -j$(JOBS) --target threads_test

tsan: tsan-build
	cd build-tsan && ctest -L tsan --output-on-failure -j$(JOBS)

bench: bootstrap $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target benches
	@if [ -z "$$DISPLAY" ]; then export SDL_VIDEODRIVER=dummy; fi; \
	for b in $(BUILD)/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# Random input over every screen, under the sanitizer build (make sanitize first).
MONKEY_FRAMES ?= 80000
MONKEY_SEED ?= 1
monkey:
	JOBS=$(JOBS) bash scripts/monkey $(MONKEY_FRAMES) $(MONKEY_SEED) build-asan/vellmira

# The libFuzzer targets of the sanitizer build (clang), each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 30
fuzz: bootstrap
	bash scripts/fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-monkey build-ci
