# The two commands of a newcomer: `make play` and `make test`.
# Each installs what is missing, configures and builds first.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
MOXYL      := $(abspath $(BUILD)/release/moxyl)

# cmake --build runs make again inside each build folder; without this every one of
# those makes announces "Entering directory" and "Leaving directory" around its work.
MAKEFLAGS  += --no-print-directory

.PHONY: play board test deps build-release build-debug build-asan build-fuzz fuzz soak bench clean
.PHONY: deps-web web test-web serve-web

deps:
	@sh scripts/install-deps.sh

build-release: deps
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DMOXYL_TESTS=OFF -DMOXYL_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)

build-debug: deps
	@cmake -S . -B $(BUILD)/debug -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)/debug -j $(JOBS)

# Plays in a window from the user data folder ($XDG_DATA_HOME/moxyl, else
# ~/.local/share/moxyl), which the game makes with its initial files on first use.
play: build-release
	@"$(MOXYL)" --user-data $(ARGS)

# The verified board on loopback (moxyl-board serve), its data in board/ of the user data
# folder, verifying with the game built beside it. ARGS="--listen 127.0.0.1:9000" and so on.
# The game's page that `make web` builds is served at /play/ for the board's watch links.
WEB_PAGE := $(abspath $(BUILD)/web)
board: deps
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DMOXYL_TESTS=OFF -DMOXYL_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS) --target moxyl moxyl-board
	@[ -f "$(WEB_PAGE)/index.html" ] || echo "moxyl-board: no watch links until the game's page is built (make web)"
	@"$(abspath $(BUILD)/release/moxyl-board)" serve \
		$(if $(wildcard $(WEB_PAGE)/index.html),--web "$(WEB_PAGE)") $(ARGS)

# The same tests once more with AddressSanitizer and UndefinedBehaviorSanitizer:
# the first report stops the program with status 86, which fails its test.
# -O1 and line tables only: the sanitizers' usual choice, and a quicker build. Built with
# clang, so that every test also runs as the other compiler builds the game.
# Leaks in the system's libraries that a window brings in are listed in tests/lsan.supp.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:exitcode=86:strict_string_checks=1 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86 \
                 LSAN_OPTIONS=suppressions=$(abspath tests/lsan.supp)

build-asan: deps
	@cmake -S . -B $(BUILD)/asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
		"-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
		-DMOXYL_SANITIZE=ON -DMOXYL_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS)

# libFuzzer targets (clang) for the records file, the settings file, key scripts and the keyboard map.
FUZZ_SECONDS ?= 60
build-fuzz: deps
	@cmake -S fuzz -B $(BUILD)/fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS)

fuzz: build-fuzz
	@sh scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

# The monkey soak (tests/soak): SOAK_FRAMES passes of random keys over SOAK_SHARDS
# processes; make test plays 20,000 in each of its two builds.
SOAK_FRAMES ?= 1000000
SOAK_SHARDS ?= $(JOBS)
soak: build-debug
	@sh scripts/soak.sh $(BUILD)/debug/moxyl_tests $(SOAK_FRAMES) $(SOAK_SHARDS)

test: build-debug build-asan build-fuzz
	@sh scripts/fuzz.sh $(BUILD)/fuzz 5
	@cd $(BUILD)/debug && ctest --output-on-failure -j $(JOBS)
	@cd $(BUILD)/asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The game as a browser page in $(BUILD)/web (index.html, moxyl.js, moxyl.wasm).
deps-web:
	@sh scripts/install-web-deps.sh

web: deps-web
	@sh scripts/build-web.sh $(BUILD)/web $(BUILD)/web-build

# Plays the page in headless Chromium; its screenshots go to $(BUILD)/web-test.
test-web: web
	@node web/test/browser_test.mjs $(BUILD)/web $(BUILD)/web-test

# Serves the page at http://127.0.0.1:$(PORT)/ to play it in a browser.
PORT ?= 8000
serve-web: web
	@echo "Open http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	@cd $(BUILD)/web && python3 -m http.server --bind 127.0.0.1 $(PORT)

bench: deps
	@cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DMOXYL_TESTS=OFF -DMOXYL_BENCH=ON >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS)
	@$(BUILD)/bench/moxyl_bench

clean:
	rm -rf $(BUILD)
