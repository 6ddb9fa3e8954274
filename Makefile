# The one entry point: `make run` builds and starts the program, `make test` builds and
# passes every test. Both install the Debian packages they need first.

# Every Debian package the build, the tests and the GUI tests need, in one place.
PACKAGES := g++ cmake make pkg-config libgtk2.0-dev libglib2.0-bin libgtest-dev libgmock-dev \
  libbenchmark-dev xvfb xauth xdotool x11-utils x11-apps imagemagick faketime libfaketime \
  dbus dbus-x11 openbox metacity xfwm4 desktop-file-utils valgrind clang clang-format \
  libclang-rt-14-dev clang-tidy python3-yaml python3 libxext-dev libx11-xcb-dev xserver-xephyr at-spi2-core python3-pyatspi libatk-adaptor \
  libgail-common build-essential dpkg-dev debhelper lintian appstream man-db \
  libgtk-3-bin libcairo2-dev libpango1.0-dev libpng-dev pyflakes3 \
  g++-aarch64-linux-gnu g++-i686-linux-gnu g++-s390x-linux-gnu qemu-user \
  ccache ninja-build autopkgtest

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# Every build folder is made by Ninja, and every compile, the packages' included, goes through
# ccache into one cache outside the tree (debhelper moves HOME, so it is named here): a fresh
# clone in another folder, as CI makes, finds what an earlier one compiled, since paths inside
# the clone are hashed relative to it. A compile that fails (warnings as errors too) is never
# cached. tools/configure makes a folder of another generator anew.
export CMAKE_GENERATOR := Ninja
export CMAKE_C_COMPILER_LAUNCHER := ccache
export CMAKE_CXX_COMPILER_LAUNCHER := ccache
export CCACHE_DIR := $(abspath $(or $(CCACHE_DIR),$(HOME)/.cache/orvanto-ccache))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_MAXSIZE := 4G

.PHONY: all deps release run test check format-check format-check-only tidy bench pace install fuzz stress soak valgrind deb deb-arm64 screenshot cross-test clean

all: release

# PACKAGES; then the foreign architectures of the cross builds: for the arm64 package (`make
# deb-arm64`) Debian's cross toolchain and debian/control's build dependencies for arm64, whose
# libraries also run the arm64 program under qemu-user; for the cross tests (`make cross-test`)
# GoogleTest for arm64, i386 and s390x.
CROSS_ARCHITECTURES := arm64 i386 s390x

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  if [ "$$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	@if [ "$$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi; \
	for a in $(CROSS_ARCHITECTURES); do \
	  dpkg --print-foreign-architectures | grep -qx $$a || $$SUDO dpkg --add-architecture $$a || exit 1; \
	done; \
	gtests=$$(for a in $(CROSS_ARCHITECTURES); do \
	    dpkg-query -W -f='$${Status}\n' libgtest-dev:$$a 2>/dev/null | \
	      grep -q '^install ok installed' || echo libgtest-dev:$$a; \
	  done); \
	if [ -n "$$gtests" ] || \
	   ! dpkg-query -W -f='$${Status}\n' crossbuild-essential-arm64 2>/dev/null | \
	       grep -q '^install ok installed' || \
	   ! dpkg-checkbuilddeps -a arm64 -Pcross,nocheck 2>/dev/null; then \
	  echo "Installing the cross toolchain, build dependencies and GoogleTest of other architectures"; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends \
	    crossbuild-essential-arm64 $$gtests && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get build-dep -y -qq --no-install-recommends \
	    -a arm64 -Pcross,nocheck ./; \
	fi

# Optimised build of the program in build/.
release: deps
	tools/configure build -DCMAKE_BUILD_TYPE=Release -DORVANTO_TESTS=OFF
	cmake --build build -j $(JOBS)

run: release
	@if [ -z "$$DISPLAY" ]; then \
	  echo "make run: no X display (DISPLAY is not set); start Orvanto from a desktop session."; \
	  exit 1; \
	fi
	./build/orvanto

# Every check, in three lanes side by side, each step timed and a table of the steps printed at the
# end (tools/test-all): warnings as errors, every test, the GUI path under valgrind; the program
# and its tests built by clang as well, warnings as errors, with every test but the long GUI
# scenarios run (the g++ and sanitizer builds run those); every name held to the naming style by
# clang-tidy (`make tidy`); the art generator built so it cannot rot; every test again under ASan +
# UBSan; the display-free libraries' tests on arm64, i686 and s390x under qemu-user; a short
# fuzzing run; the Debian package built with its unit tests, checked by lintian, its autopkgtest
# run, installed into a scratch root, started from its menu entry and purged; the arm64 package
# cross-built and checked by lintian, its program run under qemu-user and judged from the screen
# (start-up, a fill and a step). Each step's output is in build-logs/.
test: deps
	JOBS=$(JOBS) tools/test-all

# The quick loop while working on the code: the format check, the g++ build with warnings as
# errors, and its tests (GUI scenarios included), two a core: the scenarios wait for the screen
# about half their time, as `make test`, which runs two suites of them side by side, shows.
check: deps format-check-only
	tools/configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_WERROR=ON
	cmake --build build-test -j $(JOBS)
	ctest --test-dir build-test --output-on-failure -j $$(( $(JOBS) * 2 ))

# Every C and C++ file of ours as .clang-format wants it (`clang-format -i FILE` fixes one).
format-check: deps format-check-only

format-check-only:
	git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
	git ls-files -z '*.py' | xargs -0 pyflakes3

# Every name in every C++ file of ours, headers included, against the naming style (README,
# "Naming"; .clang-tidy): clang-tidy over the translation units of three build folders it
# configures, build-tidy, build-tidy-fuzz and build-tidy-artgen (tools/tidy). Part of `make test`.
# `tools/tidy --fix FOLDER` renames what does not pass, at every use.
tidy: deps
	JOBS=$(JOBS) tools/tidy

# The display-free libraries (engine, number fields, picture, painter) and their unit tests built
# by Debian's cross compilers for aarch64, i686 and s390x, warnings as errors, and run under
# qemu-user: other vector instructions, 4-byte pointers, big-endian byte order. One build folder
# each, build-cross-ARCH (tools/cross-test). Part of `make test`.
cross-test: deps
	JOBS=$(JOBS) tools/cross-test

# A seeded random sequence of STRESS_EVENTS clicks, texts, runs, resizes, error reports and
# Informazioni against the real window under ASan + UBSan, with checks of the picture every 250
# events. STRESS_SEED replays a run (default: a new seed, printed); STRESS_WM picks the window
# manager (openbox, metacity or xfwm4; default $ORVANTO_WM, else openbox); STRESS_ARGS adds
# options of tests/stress/stress.py. `make test` runs a short one (ctest gui_stress).
STRESS_EVENTS ?= 2000
STRESS_SEED ?=
STRESS_WM ?=
STRESS_ARGS ?=

stress: deps
	tools/configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_WERROR=ON \
	  -DORVANTO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS) --target orvanto expected_board program_facts
	PYTHONPATH=tests/gui python3 tests/stress/stress.py --events $(STRESS_EVENTS) --check-every 250 \
	  $(if $(STRESS_SEED),--seed $(STRESS_SEED)) $(if $(STRESS_WM),--wm $(STRESS_WM)) $(STRESS_ARGS) \
	  build-asan/orvanto build-asan/tests/expected_board

# The optimised program running 874 x 607 cells at 1 ms for SOAK_MINUTES, its resident memory
# sampled every 5 s: it must not grow by more than 1 MiB after the first 30 s.
SOAK_MINUTES ?= 5

soak: release
	PYTHONPATH=tests/gui python3 tests/stress/soak.py --minutes $(SOAK_MINUTES) build/orvanto

# Start-up, a fill, a step, a run, Informazioni and closing under valgrind's memcheck: no error,
# no definite or possible leak (toolkit caches aside: tools/valgrind-gtk.supp). Part of `make test`.
valgrind: deps
	tools/configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_WERROR=ON
	cmake --build build-test -j $(JOBS) --target orvanto expected_board
	PYTHONPATH=tests/gui python3 tests/stress/valgrind_gui.py build-test/orvanto build-test/tests/expected_board

bench: deps
	tools/configure build-bench -DCMAKE_BUILD_TYPE=Release -DORVANTO_TESTS=OFF \
	  -DORVANTO_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	cmake --build build-bench --target run-benchmarks
	@# The engine, the painter and the picture again with their copies capped at AVX2, then at the
	@# x86-64 baseline: what a processor without the wider vectors gets.
	@if [ "$$(uname -m)" = x86_64 ]; then for level in 256 128; do \
	  tools/configure build-bench-$$level -DCMAKE_BUILD_TYPE=Release -DORVANTO_TESTS=OFF \
	    -DORVANTO_BENCH=ON -DORVANTO_WIDEST_VECTORS=$$level >/dev/null && \
	  cmake --build build-bench-$$level -j $(JOBS) --target life_bench view_bench >/dev/null && \
	  echo "== vectors capped at $$level bits" && \
	  build-bench-$$level/bench/life_bench --benchmark_counters_tabular=true && \
	  build-bench-$$level/bench/view_bench || exit 1; done; fi

# The pace of a 1 ms run read off the real window on one display path (PACE_ARGS: --wm NAME,
# --no-shm, --link-mbit M), and the program's processor time a generation.
PACE_ARGS ?=

pace: deps
	tools/configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_WERROR=ON
	cmake --build build-test -j $(JOBS) --target orvanto expected_board
	PYTHONPATH=tests/gui python3 bench/pace.py $(PACE_ARGS) build-test/orvanto build-test/tests/expected_board

# Coverage-guided fuzzing (clang's libFuzzer, under ASan + UBSan) of the number-field parser and
# of every step kernel against the rule, side by side, FUZZ_SECONDS each (tools/fuzz: what it
# keeps and where).
FUZZ_SECONDS ?= 180

fuzz: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) tools/fuzz

install: release
	cmake --install build --prefix $(PREFIX)

# The README's and the AppStream metadata's picture, taken from the real window (a 60 x 60 board
# five generations after a random fill) on a private X server.
screenshot: deps
	tools/configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTO_WERROR=ON
	cmake --build build-test -j $(JOBS) --target orvanto expected_board
	PYTHONPATH=tests/gui python3 tests/gui/take_screenshot.py build-test/orvanto build-test/tests/expected_board \
	  docs/orvanto.png

# The Debian package, built the Debian way (debian/) from a copy of the tree, with its unit tests,
# then checked by lintian: a single error or warning fails (tools/deb). The package, its debug
# symbols and the .changes and .buildinfo files land in build-deb/.
deb: deps
	JOBS=$(JOBS) tools/deb

# The same package for arm64, cross-built the Debian way (build profiles cross and nocheck), the
# binary packages only, checked by lintian, in build-deb-arm64/.
deb-arm64: deps
	JOBS=$(JOBS) tools/deb arm64

clean:
	rm -rf build build-test build-clang build-artgen build-asan build-bench build-bench-256 build-bench-128 build-fuzz build-deb \
	  build-deb-arm64 build-cross-aarch64 build-cross-i686 build-cross-s390x build-tidy build-tidy-fuzz \
	  build-tidy-artgen build-logs
