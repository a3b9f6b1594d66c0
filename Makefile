# The README's commands. Each does its own set-up first.
#   make run    set-up, release build, start the signaling server (unless
#               one answers) and the client against it
#   make test   set-up, the AddressSanitizer+UBSan build and every test,
#               beside them the libraries' files compiled one by one and the
#               ThreadSanitizer build, then the tests labelled tsan
#   make bench  set-up, release build, every benchmark program
.PHONY: setup run test test-nounity test-ci test-tsan bench build-release clean e2e-jobs

JOBS   ?= $(shell nproc)
# The end-to-end tests (label e2e) spend most of their time waiting: for a
# window to come up, through a person's pause between keys, for a countdown
# or a peer. They run first, four to a core, at most eight at once, and at
# most one per GiB of the memory available when they start, but always one:
# each holds an X server and sanitizer-built programs, about a gigabyte (the
# client 480 MB, the operator 160 MB), and the ThreadSanitizer build runs
# beside them. The memory available is the smaller of MemAvailable and what
# the memory limit of make's cgroup leaves beside the cgroup's working set
# (inside a container MemAvailable shows the host's memory): scripts/e2e-jobs.
# The number is taken in the step that runs the tests, after set-up has
# installed what the script needs (python3); E2E_JOBS, when given, wins. The
# other tests keep a core busy and run one to a core. `make e2e-jobs` prints
# the number and the memory figure it took.
MEMINFO ?= /proc/meminfo
CGROUP_ROOT ?= /sys/fs/cgroup
PROC_CGROUP ?= /proc/self/cgroup
E2E_JOBS_ARGS = --cores $(JOBS) --meminfo $(MEMINFO) --cgroup-root $(CGROUP_ROOT) --proc-cgroup $(PROC_CGROUP)
# A shell command that prints "end-to-end tests: <number> at once (<how>)".
E2E_JOBS_LINE = { scripts/e2e-jobs $(E2E_JOBS_ARGS) --explain || echo "end-to-end tests: 1 at once (scripts/e2e-jobs failed)"; } \
  $(if $(E2E_JOBS),| sed 's/^end-to-end tests: [0-9]* /end-to-end tests: $(E2E_JOBS) /')
CMAKE  := cmake -G Ninja -Wno-dev
CTEST  := ctest --output-on-failure --no-tests=error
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

# The whole check. Once the AddressSanitizer+UBSan build is done, its tests
# run, and beside them, at the lowest priority, the include-alone check and
# the ThreadSanitizer build take what the tests leave of the cores: the
# end-to-end tests spend most of their time waiting. The output of those two
# follows the tests'. Then the ThreadSanitizer tests.
test: setup build/nounity/build.ninja build/ci/build.ninja build/tsan/build.ninja
	$(MAKE) --no-print-directory build-ci
	@{ nice -n 19 $(MAKE) --no-print-directory check-nounity build-tsan > build/beside-tests.log 2>&1; \
	   echo $$? > build/beside-tests.status; } & \
	 $(MAKE) --no-print-directory run-ci-tests; tests=$$?; wait; \
	 echo "--- beside the tests: the include-alone check and the ThreadSanitizer build"; \
	 cat build/beside-tests.log; test $$tests = 0 && test "$$(cat build/beside-tests.status)" = 0
	$(MAKE) --no-print-directory run-tsan-tests

# Each source file of the libraries (base/ and libs/) and of the benchmarks
# (bench/, which the sanitizer builds leave out) compiles on its own, so that
# it includes what it uses: checked for diagnostics only, nothing linked.
test-nounity: setup build/nounity/build.ninja
	$(MAKE) --no-print-directory check-nounity

test-ci: setup build/ci/build.ninja
	$(MAKE) --no-print-directory build-ci run-ci-tests

test-tsan: setup build/tsan/build.ninja
	$(MAKE) --no-print-directory build-tsan run-tsan-tests

e2e-jobs:
	@$(E2E_JOBS_LINE)

# The steps of the targets above, without their set-up.
.PHONY: check-nounity build-ci run-ci-tests build-tsan run-tsan-tests
check-nounity:
	cmake --build build/nounity -j $(JOBS) --target library_objects benchmark_objects

build-ci:
	cmake --build build/ci -j $(JOBS)

run-ci-tests:
	@line=$$($(E2E_JOBS_LINE)); echo "$$line"; e2e_jobs=$${line#end-to-end tests: }; e2e_jobs=$${e2e_jobs%% *}; \
	 cd build/ci && { $(CTEST) -j $$e2e_jobs -L e2e; e2e=$$?; $(CTEST) -j $(JOBS) -LE e2e && exit $$e2e; }

build-tsan:
	cmake --build build/tsan -j $(JOBS) --target tsan_tests

run-tsan-tests:
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure --no-tests=ignore -j $(JOBS) -L tsan

bench: build-release
	cmake --build build/release --target run_benchmarks

clean:
	rm -rf build
