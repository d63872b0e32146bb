# Thin wrapper over CMake: builds the game, runs it, tests it, benchmarks it.
BUILD      ?= build
ASAN_BUILD ?= build/asan
JOBS       ?= $(shell nproc)
ARGS       ?=
PREFIX     ?= /usr/local
DESTDIR    ?=
# The records of make install into a DESTDIR, for make uninstall; an install without one keeps its record under
# PREFIX, in share/pellimore/, where make clean does not reach it.
INSTALL_RECORDS ?= $(BUILD)/installs
BENCH_BUILD ?= build/bench
FUZZ_BUILD ?= build/fuzz
DEB_BUILD ?= build/deb
FUZZ_SECONDS ?= 180
# The release, as debian/changelog gives it: the upstream version and the package's.
DEB_VERSION := $(shell sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' debian/changelog 2>/dev/null)
VERSION := $(shell echo '$(DEB_VERSION)' | sed 's/-[^-]*$$//')
DEB_ARCH := $(shell dpkg --print-architecture 2>/dev/null || echo amd64)
DIST_TARBALL ?= $(BUILD)/pellimore-$(VERSION).tar.gz
SOAK_TICKS ?= 1000000

# What building and playing need; each of the other lists comes only with the targets that use it.
BUILD_PACKAGES := cmake g++ pkgconf libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
# The Wayland client library, xkbcommon and libdecor that the game talks to beside SDL (libsdl2-dev brings them too).
BUILD_PACKAGES += libwayland-dev libxkbcommon-dev libdecor-0-dev
# The asset maker writes its PNGs through libpng.
ASSET_PACKAGES := libpng-dev
# The sound servers of the sound cases and benchmark, with the recorder and the session bus that WirePlumber needs.
SOUND_PACKAGES := pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
# sway headless for a tiling compositor, grim for its pictures, wtype for its keyboards, jq for its window tree.
SWAY_PACKAGES := sway grim wtype jq
# The tools of make test and make e2e.
TEST_PACKAGES := $(ASSET_PACKAGES) libgtest-dev libgmock-dev xvfb xdotool x11-utils imagemagick openbox desktop-file-utils appstream \
                 fontconfig groff-base weston xwayland mutter dbus-daemon $(SWAY_PACKAGES) $(SOUND_PACKAGES)
BENCH_PACKAGES := libbenchmark-dev xvfb xdotool x11-utils openbox weston $(SWAY_PACKAGES) $(SOUND_PACKAGES)
# The release's own clang and the fuzzing runtime of that version (clang-14 on Debian 12, clang-19 on Debian 13).
FUZZ_PACKAGES := clang libclang-rt-dev
# Building the Debian package, and its check: the package unpacked and its game run under Xvfb.
DEB_PACKAGES := debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream xvfb xdotool x11-utils openbox \
                imagemagick groff-base
# Cross-building for Windows (MinGW-w64, the libraries from Debian's source packages through apt-get source, GoogleTest
# from its sources for the unit tests), and running the game and its tests under Wine on Xvfb with a sound server.
WINDOWS_PACKAGES := cmake g++-mingw-w64-x86-64-posix dpkg-dev python3 fonts-dejavu-core unzip googletest wine64 wine \
                    xvfb openbox xdotool x11-utils imagemagick pulseaudio pulseaudio-utils dbus
PACKAGES ?= $(BUILD_PACKAGES)

# The build directory keeps its own choice of tests once configured; a first configuration for playing needs no
# test framework. Each long step says what it is and how long it took, and shows its output only when it fails.
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            $$([ -f $(BUILD)/CMakeCache.txt ] || echo -DPELLIMORE_TESTS=OFF)
QUIET := bash tests/quiet.sh

.PHONY: all help run test test-distros test-build sanitizer-build unit e2e bench bench-long dist fuzz fuzz-build fuzz-deps soak deps test-deps bench-deps assets-deps deb-deps install uninstall deb deb-test \
        assets assets-preview docs screenshots clean

all: $(BUILD)/pellimore

# One line per target, by what it is for.
help:
	@printf '%s\n' \
	  'Play' \
	  '  make [all]          build $(BUILD)/pellimore, the game' \
	  '  make run            build it and start it; options in ARGS, as in make run ARGS=-big' \
	  '  make install        install it under PREFIX (default /usr/local; DESTDIR too), with menu entry, icons, manual' \
	  '  make uninstall      take away what make install with the same PREFIX and DESTDIR put in place' \
	  '  make clean          remove $(BUILD)/, every build and what the targets below leave there' \
	  'Test' \
	  '  make test           every test, the fuzzers (30 s), then the unit tests and each path again under ASan + UBSan' \
	  '  make test-build     configure $(BUILD)/ with the tests (then cmake --build $(BUILD) builds them)' \
	  '  make unit           the unit tests alone' \
	  '  make sanitizer-build  the ASan + UBSan build of the game and its tests, in $(ASAN_BUILD)/' \
	  '  make e2e            the real-window cases alone (X11, Wayland, sound servers)' \
	  '  make fuzz           every libFuzzer target for FUZZ_SECONDS (default $(FUZZ_SECONDS)), side by side' \
	  '  make fuzz-build     the libFuzzer targets alone, with clang, in $(FUZZ_BUILD)/' \
	  '  make soak           a million ticks of random play under ASan + UBSan' \
	  '  make test-distros   the unit tests in fresh Debian 12 and 13 chroots (SDL 2.26, 2.32, sdl2-compat), as root' \
	  'Package' \
	  '  make dist           $(DIST_TARBALL), the release tarball, the same bytes from the same commit' \
	  '  make deb            the Debian source and binary packages in $(DEB_BUILD)/, then lintian on them' \
	  '  make deb-test       make deb, then the package unpacked and its game run under Xvfb' \
	  '  make windows        $(BUILD)/pellimore-$(VERSION)-win64.zip, the game for Windows (MinGW-w64; Wine runs it)' \
	  'Measure' \
	  '  make bench          start-up, memory, pacing, full screen, sound latency: one table, a few minutes, two cores' \
	  '  make bench-long     the same with the long sound runs, among them drop-outs with every core busy' \
	  'Assets' \
	  '  make assets         make the committed pictures, icon and waves anew with the asset maker' \
	  '  make assets-preview PNGs of them to look at, in $(BUILD)/assets-preview/' \
	  '  make screenshots    the screenshots in docs/, from the real window under Xvfb' \
	  'Documents' \
	  '  make docs           write the lists of keys and options in README.TXT, README.md and the manual page anew'

# Installs the Debian packages that are missing when we are root; otherwise names the one command that would, on one
# line that can be run as it stands. Each package is named once, however many lists hold it.
deps:
	@bash cmake/deps.sh $(sort $(PACKAGES))

# make test builds and checks the Debian package too, and runs the fuzzers; and the Windows cases wherever this
# machine's apt can provide their tools (else one line says they are left out).
test-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(TEST_PACKAGES) $(DEB_PACKAGES) $(FUZZ_PACKAGES)"
	@bash cmake/deps.sh --if-installable "the Windows cases" $(sort $(WINDOWS_PACKAGES))

bench-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(BENCH_PACKAGES)"

assets-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(ASSET_PACKAGES)"

deb-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(DEB_PACKAGES)"

$(BUILD)/Makefile: CMakeLists.txt | deps
	@QUIET_LOG_DIR=$(BUILD)/logs $(QUIET) step "configure" $(CONFIGURE)

# Configures the build directory with its tests.
test-build: test-deps
	@QUIET_LOG_DIR=$(BUILD)/logs $(QUIET) step "configure" cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPELLIMORE_TESTS=ON

$(BUILD)/pellimore: deps $(BUILD)/Makefile FORCE
	@QUIET_LOG_DIR=$(BUILD)/logs $(QUIET) step "build" cmake --build $(BUILD) -j$(JOBS) --target pellimore

run: $(BUILD)/pellimore
	$(BUILD)/pellimore $(ARGS)

# Quiet unless something fails: a line per step, CTest's results as progress marks and a summary, and every failure
# in full.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
                 UBSAN_OPTIONS=print_stacktrace=1 E2E_TIME_SCALE=4

# CTEST_ARGS go to both CTest runs, as in make test CTEST_ARGS='-E SomeCase'.
CTEST_ARGS ?=

# The sanitizer pass: the unit tests and the real-window and sound cases again under ASan + UBSan (the fuzzers,
# built with both, run the readers and the key handler over their corpora); the checks of the tree's layers and of
# the asset maker run no code of the game's. Each path of the game's own code runs there at least once; the cases
# that take again, on another desktop or sound server or many times over, a path that a case kept there takes run in
# the plain pass alone (SANITIZER_PLAIN_ONLY), since there they try the desktop or the server, not new code of ours:
#   - sway floating, tiled, full screen, through its states, closed and lost: weston's full screen, close box and
#     loss take the game's paths for those, sway's full-screen states its every change of configure (and the unit
#     tests' own compositor each configure of a fixed-size window); sway keeps its fractional scale and the keyboard
#     plugged in, which reach code of ours that no other desktop does;
#   - mutter, a second compositor with title bars by libdecor as weston's; weston's sixteen dialog rounds, the one
#     dialog of weston_help sixteen times; the dialogs on Xwayland, which the game meets as X11's;
#   - PipeWire's three sound cases: the game speaks to pipewire-pulse as to PulseAudio, whose three stay;
#   - the presenter's paths on X11, which weston's window and full screen both take, with the shared memory path;
#   - the frame-rate count (play ticks the same), the end under the warning (the end under the instructions ends
#     the game under a dialog), each dialog answered each way (the forty dialogs answered by turns and the keys held
#     as the warning opens take those answers).
SANITIZER_PLAIN_ONLY := e2e\.desktops\.sway_(float|tiled|fullscreen|states|close|killed) e2e\.wayland\.mutter \
                        e2e\.wayland\.weston_dialog_rounds e2e\.states\.xwayland_dialogs sound\.pipewire\..* \
                        e2e\.presentation\.x11_.* e2e\.fps e2e\.end_under_warning e2e\.dialog_keys
SANITIZER_SPACE := $(subst ,, )
SANITIZER_TESTS := -L 'unit|e2e' \
  -E '^(assets_are_reproducible|layers|layers_check|$(subst $(SANITIZER_SPACE),|,$(strip $(SANITIZER_PLAIN_ONLY))))$$'
# What the sanitizer pass needs built: the game and the unit tests, the modules and programs the real-window cases
# load or run beside the game, and the list of its words; not the asset maker, whose check runs in the plain pass.
SANITIZER_TEST_TARGETS := pellimore unit_tests test_pad fixed_clock heard frozen_server no_memfd frame_probe options_and_keys
# make test's fuzzers, each on a processor of its own for its time, as many at once as there are processors: the
# key fuzzer, whose inputs play whole ticks (hundreds a second), longest; the readers try tens of thousands a second.
FUZZ_TEST_SECONDS := keys_fuzz=30 dib_fuzz=15 wave_fuzz=15

# Where the build folder has the Windows cases: the zip for Windows and its unit tests first of the work beside the
# tests (a failure is windows.build's to report); the cases in a CTest run of their own once the others are done, one
# at a time on their Wine prefix, while the work beside them goes on as idle work on the processor they leave (CTest
# would start windows.build, the test all the others need, first of all, and hold a slot with it).
WINDOWS_BESIDE = [ ! -f $(BUILD)/windows/make-zip.sh ] || JOBS=$(JOBS) QUIET_LOG_DIR=$(BUILD)/windows/logs \
                 $(QUIET) step "windows build" sh $(BUILD)/windows/make-zip.sh;
WINDOWS_APART = $$([ ! -f $(BUILD)/windows/make-zip.sh ] || echo "-LE ^windows$$")
WINDOWS_PASS = [ ! -f $(BUILD)/windows/make-zip.sh ] || E2E_BESIDE_PID=$$beside \
               E2E_BESIDE_DIR=$(CURDIR)/$(BUILD)/logs/beside-holds QUIET_LOG_DIR=$(BUILD)/logs \
               $(QUIET) ctest $(BUILD) -j$(JOBS) -L '^windows$$' $(CTEST_ARGS) || status=1;

# The plain build first; then, while its tests run, the fuzzer build, the fuzzers' seeds and the sanitizer build
# beside them as idle work (SCHED_IDLE), which takes only the processor time the tests leave, so that even the cases
# that count ticks get the processors at once when they ask, and the checks that measure an exit, ticks or a share
# of a processor hold it still while they measure (harness/lib.sh); once the tests are done, what is left of that
# work goes on at the lowest normal priority. Then the fuzzers, and the sanitizer pass.
test: test-build
	@QUIET_LOG_DIR=$(BUILD)/logs $(QUIET) step "build" cmake --build $(BUILD) -j$(JOBS)
	@mkdir -p $(BUILD)/logs; \
	  bash cmake/beside.sh start nice -n 19 chrt --idle 0 sh -c '$(WINDOWS_BESIDE) \
	    $(MAKE) --no-print-directory fuzz-build && \
	    QUIET_LOG_DIR=$(FUZZ_BUILD)/logs $(QUIET) step "fuzz seeds" $(FUZZ_SEEDS) && \
	    $(MAKE) --no-print-directory sanitizer-build SANITIZER_TARGETS="$(SANITIZER_TEST_TARGETS)"' \
	    >$(BUILD)/logs/beside.log 2>&1 & beside=$$!; \
	  E2E_BESIDE_PID=$$beside E2E_BESIDE_DIR=$(CURDIR)/$(BUILD)/logs/beside-holds \
	    QUIET_LOG_DIR=$(BUILD)/logs $(QUIET) ctest $(BUILD) -j$(JOBS) $(WINDOWS_APART) $(CTEST_ARGS); status=$$?; \
	  $(WINDOWS_PASS) \
	  bash cmake/beside.sh normal $$beside; \
	  wait $$beside; beside_status=$$?; sed 's/: done in /: done beside the tests in /' $(BUILD)/logs/beside.log; \
	  [ $$status = 0 ] && [ $$beside_status = 0 ]
	$(call RUN_FUZZERS,$(FUZZ_TEST_SECONDS),$(JOBS))
	@$(SANITIZER_ENV) $(QUIET) ctest $(ASAN_BUILD) -j$(JOBS) $(SANITIZER_TESTS) $(CTEST_ARGS)

# The README's set-up, the build and the tests of DISTROS_LABELS (default unit; 'unit e2e install' for all but the
# fuzzers and the sanitizers) in a fresh chroot for each stack under build/distros/: Debian 12 (SDL 2.26), Debian 13
# with SDL 2.32 and with sdl2-compat on SDL 3; then one table. As root, from the Debian archive this machine uses.
DISTROS_LABELS ?= unit
test-distros:
	@$(MAKE) --no-print-directory deps PACKAGES="debootstrap"
	@DISTROS_LABELS="$(DISTROS_LABELS)" JOBS=$(JOBS) bash tests/distros.sh

# The ASan + UBSan build of the game and its tests; SANITIZER_TARGETS names a part of it alone.
SANITIZER_TARGETS ?=
sanitizer-build: test-deps
	@QUIET_LOG_DIR=$(ASAN_BUILD)/logs $(QUIET) step "sanitizer build" sh -c 'cmake -S . -B $(ASAN_BUILD) \
	  -DCMAKE_BUILD_TYPE=Debug -DPELLIMORE_SANITIZE=ON >/dev/null && cmake --build $(ASAN_BUILD) -j$(JOBS) \
	  $(if $(SANITIZER_TARGETS),--target $(SANITIZER_TARGETS))'

# The unit tests alone.
unit: test-build
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -L unit $(CTEST_ARGS)

# The real-window cases alone: under Xvfb, Wayland compositors and sound servers.
e2e: test-build
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -L e2e $(CTEST_ARGS)

# Installs the game, its menu entry, icons, AppStream data, manual page and readme under PREFIX (DESTDIR works too),
# and records what it put in place and which directories it made. PREFIX and DESTDIR reach the script in its
# environment, as they are, never through a shell line.
install uninstall: export PREFIX := $(PREFIX)
install uninstall: export DESTDIR := $(DESTDIR)
install: $(BUILD)/pellimore
	@bash cmake/installs.sh install $(BUILD) $(INSTALL_RECORDS)

# Takes away what make install with the same PREFIX and DESTDIR put in place, and the directories it made once they
# are empty; without such an install it says so and fails.
uninstall:
	@bash cmake/installs.sh uninstall $(BUILD) $(INSTALL_RECORDS)

# The release tarball of the tree, the same bytes from the same commit.
dist:
	@bash cmake/dist.sh $(DIST_TARBALL) pellimore-$(VERSION)

# The Debian source and binary packages, built by dpkg-buildpackage from the release tarball unpacked under
# $(DEB_BUILD), so that nothing lands beside the tree or in it (the upstream tarball is the release's without
# debian/, which the Debian tarball carries): the .dsc, .orig.tar.gz, .debian.tar.xz, .changes and
# .deb there; then lintian's verdict on them all, which fails on any error or warning but that a first upload
# closes no bug.
deb: deb-deps
	@rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)
	@bash cmake/dist.sh $(DEB_BUILD)/pellimore-$(VERSION).tar.gz pellimore-$(VERSION) >/dev/null
	@bash cmake/dist.sh $(DEB_BUILD)/pellimore_$(VERSION).orig.tar.gz pellimore-$(VERSION) debian >/dev/null
	@tar -xzf $(DEB_BUILD)/pellimore-$(VERSION).tar.gz -C $(DEB_BUILD)
	@echo "dpkg-buildpackage -us -uc (log in $(DEB_BUILD)/build.log)"
	@cd $(DEB_BUILD)/pellimore-$(VERSION) && dpkg-buildpackage -us -uc -j$(JOBS) >../build.log 2>&1 || \
	  { tail -40 ../build.log; exit 1; }
	@lintian --display-info $(DEB_BUILD)/pellimore_$(DEB_VERSION)_$(DEB_ARCH).changes >$(DEB_BUILD)/lintian.txt 2>&1; \
	  status=$$?; echo "lintian:"; cat $(DEB_BUILD)/lintian.txt; \
	  if grep -E '^[EW]: ' $(DEB_BUILD)/lintian.txt | grep -qv ' initial-upload-closes-no-bugs'; then \
	    echo "lintian: errors or warnings above"; exit 1; fi; \
	  [ $$status = 0 ] || [ $$status = 2 ] || { echo "lintian failed (exit code $$status)"; exit 1; }
	@cd $(DEB_BUILD) && ls pellimore_$(DEB_VERSION).dsc pellimore_$(VERSION).orig.tar.gz \
	  pellimore_$(DEB_VERSION).debian.tar.xz pellimore_$(DEB_VERSION)_$(DEB_ARCH).changes \
	  pellimore_$(DEB_VERSION)_$(DEB_ARCH).deb | sed 's|^|$(DEB_BUILD)/|'

# The package unpacked, its game run under Xvfb, its menu entry, icons, metainfo and manual page checked.
deb-test: deb
	bash tests/e2e/deb_test.sh $(DEB_BUILD)/pellimore_$(DEB_VERSION)_$(DEB_ARCH).deb

# The zip for Windows, the same bytes from the same commit: SDL2, SDL2_ttf and FreeType cross-built from Debian's
# source packages once per version (build/windows-deps/), then the game in build/windows/ with its DLLs, licences and
# readme. tests/windows/wine.sh runs it under Wine (ctest -L windows).
.PHONY: windows
windows:
	@$(MAKE) --no-print-directory deps PACKAGES="$(WINDOWS_PACKAGES)"
	@JOBS=$(JOBS) bash tools/windows/build.sh $(VERSION) $(BUILD)/pellimore-$(VERSION)-win64.zip

# One table of every figure, each beside its floor where there is one, each goal met or missed (bench/run.sh: exit
# code 1 where a goal is missed by more than the run's own noise). make bench keeps to about five minutes and two
# processors: a build on two, then short runs; make bench-long builds on every processor and takes the long runs.
bench: BENCH_JOBS = 2
bench: BENCH_MODE = short
bench-long: BENCH_JOBS = $(JOBS)
bench-long: BENCH_MODE = long
bench bench-long: bench-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIMORE_BENCH=ON -DPELLIMORE_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j$(BENCH_JOBS)
	@bash bench/run.sh $(BENCH_BUILD) $(BENCH_MODE)

# The fuzzers need clang and its fuzzing runtime.
fuzz-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(FUZZ_PACKAGES)"

# Builds every libFuzzer target with clang (and the seed recorder), nothing else.
fuzz-build: fuzz-deps
	@QUIET_LOG_DIR=$(FUZZ_BUILD)/logs $(QUIET) step "fuzz build" sh -c 'CC=clang CXX=clang++ cmake -S . \
	  -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIMORE_FUZZ=ON -DPELLIMORE_TESTS=OFF >/dev/null && \
	  cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers'

# Runs every libFuzzer target side by side for FUZZ_SECONDS each.
fuzz: fuzz-build
	@$(FUZZ_SEEDS)
	$(call RUN_FUZZERS,$(FUZZ_SECONDS),99)

# The fuzzers of $(FUZZ_BUILD), each for its time in $(1) (a number for all, or NAME=SECONDS words), at most $(2) at
# once, from the seeds FUZZ_SEEDS makes; then a line for each.
FUZZ_SEEDS = bash cmake/fuzzers.sh seeds $(FUZZ_BUILD)
define RUN_FUZZERS
@bash cmake/fuzzers.sh run $(FUZZ_BUILD) $(2) $(1)
endef

# A million ticks of the headless game with a random player under AddressSanitizer and UBSan.
soak: test-deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPELLIMORE_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS) --target soak
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(ASAN_BUILD)/soak $(SOAK_TICKS)

# PNGs of the real window under Xvfb for the README: the ready screen, play, a game over and -big.
screenshots: test-deps $(BUILD)/pellimore
	bash tests/e2e/screenshots.sh $(BUILD)/pellimore docs

# Makes the committed pictures, icon and waves anew, and PNGs of them to look at.
assets: assets-deps $(BUILD)/Makefile
	@cmake -S . -B $(BUILD) -DPELLIMORE_TOOLS=ON >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target make_assets
	$(BUILD)/tools/make_assets src/assets

assets-preview: assets-deps $(BUILD)/Makefile
	@cmake -S . -B $(BUILD) -DPELLIMORE_TOOLS=ON >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target make_assets
	mkdir -p $(BUILD)/assets-preview
	$(BUILD)/tools/make_assets --preview $(BUILD)/assets-preview
	@echo "Previews in $(BUILD)/assets-preview/"

# Writes the lists of keys and options in README.TXT, README.md and the manual page anew from the tables of
# src/CommandLine.cpp; a unit test fails with the difference while they are not those.
docs: assets-deps $(BUILD)/Makefile
	@cmake -S . -B $(BUILD) -DPELLIMORE_TOOLS=ON >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target write_docs
	$(BUILD)/tools/write_docs .

clean:
	@bash cmake/installs.sh forget $(BUILD) $(INSTALL_RECORDS)
	rm -rf $(BUILD)

FORCE:
