# The two commands of a newcomer: `make play` and `make test`.
# Each installs what is missing, configures and builds first.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DATA_DIR   ?= $(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)/moxyl
MOXYL      := $(abspath $(BUILD)/release/moxyl)

.PHONY: play test deps build-release build-debug bench clean

deps:
	@sh scripts/install-deps.sh

build-release: deps
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DMOXYL_TESTS=OFF -DMOXYL_BENCH=OFF >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)

build-debug: deps
	@cmake -S . -B $(BUILD)/debug -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)/debug -j $(JOBS)

# Plays in a window from the data folder, which gets its initial files on first use.
play: build-release
	@mkdir -p "$(DATA_DIR)"
	@cd "$(DATA_DIR)" && "$(MOXYL)" --init >/dev/null
	@cd "$(DATA_DIR)" && "$(MOXYL)" $(ARGS)

test: build-debug
	@cd $(BUILD)/debug && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DMOXYL_TESTS=OFF -DMOXYL_BENCH=ON >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS)
	@$(BUILD)/bench/moxyl_bench

clean:
	rm -rf $(BUILD)
