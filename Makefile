# Thin wrapper over CMake: builds the game, runs it, tests it, benchmarks it.
BUILD      ?= build
ASAN_BUILD ?= build/asan
JOBS       ?= $(shell nproc)
ARGS       ?=

PACKAGES := libsdl2-dev libsdl2-ttf-dev libfontconfig-dev googletest libbenchmark-dev xvfb xdotool x11-utils \
            imagemagick fonts-dejavu-core openbox cmake g++ pkg-config
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: all run test unit e2e bench fuzz deps install assets assets-preview screenshots clean

all: $(BUILD)/pellimore

# Installs the Debian packages that are missing when we are root; otherwise names the one command that would.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages. Install them with:"; echo "  sudo apt-get install $$missing"; exit 1; \
	  fi; \
	fi

$(BUILD)/Makefile: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

$(BUILD)/pellimore: deps $(BUILD)/Makefile FORCE
	cmake --build $(BUILD) -j$(JOBS) --target pellimore

run: $(BUILD)/pellimore
	./$(BUILD)/pellimore $(ARGS)

test: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPELLIMORE_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS) -L unit

# Makes the committed pictures, icon and waves anew, and PNGs of them to look at.
assets: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS) --target make_assets
	./$(BUILD)/tools/make_assets src/assets

assets-preview: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS) --target make_assets
	mkdir -p $(BUILD)/assets-preview
	./$(BUILD)/tools/make_assets --preview $(BUILD)/assets-preview
	@echo "Previews in $(BUILD)/assets-preview/"

clean:
	rm -rf $(BUILD)

FORCE:
