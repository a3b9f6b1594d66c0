# The README's commands. Each does its own set-up first.
#   make run    set-up, release build, start the signaling server (unless
#               one answers) and the client against it
#   make test   set-up, the libraries' files compiled one by one, the
#               AddressSanitizer+UBSan build and every test, then the
#               ThreadSanitizer build and the tests labelled tsan
#   make bench  set-up, release build, every benchmark program
.PHONY: setup run test test-nounity test-ci test-tsan bench build-release clean

JOBS   ?= $(shell nproc)
CMAKE  := cmake -G Ninja -Wno-dev
CTEST  := ctest --output-on-failure --no-tests=error -j $(JOBS)
export CCACHE_DIR ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

setup:
	@scripts/setup

build/release/build.ninja: | setup
	$(CMAKE) -S . -B build/release -DCMAKE_BUILD_TYPE=Release

build/ci/build.ninja: | setup
	$(CMAKE) -S . -B build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVU_SANITIZER=address

build/tsan/build.ninja: | setup
	$(CMAKE) -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVU_SANITIZER=thread

# Without unity batches and without object code (-fsyntax-only, the object
# files are empty stamps): only whether each file compiles on its own matters
# here, and nothing built there runs.
build/nounity/build.ninja: | setup
	$(CMAKE) -S . -B build/nounity -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DKOVU_UNITY_BUILD=OFF -DKOVU_SYNTAX_ONLY=ON

build-release: setup build/release/build.ninja
	cmake --build build/release -j $(JOBS)

# The client, the local signaling server and the test operator; the script
# starts the server on 127.0.0.1 unless one answers at the configured address.
run: setup build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target far-hand-client signaling-server operator
	scripts/run-client $(ARGS)

test: test-nounity test-ci test-tsan

# Each source file of the libraries (base/ and libs/) and of the benchmarks
# (bench/, which the sanitizer builds leave out) compiles on its own, so that
# it includes what it uses: checked for diagnostics only, nothing linked.
test-nounity: setup build/nounity/build.ninja
	cmake --build build/nounity -j $(JOBS) --target library_objects benchmark_objects

test-ci: setup build/ci/build.ninja
	cmake --build build/ci -j $(JOBS)
	cd build/ci && $(CTEST)

test-tsan: setup build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS) --target tsan_tests
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure --no-tests=ignore -j $(JOBS) -L tsan

bench: build-release
	cmake --build build/release --target run_benchmarks

clean:
	rm -rf build
