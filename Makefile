# The two commands of the project: `make run` and `make test`.
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=
# With no RUN_ARGS: a first game on the sample kit, headless on the fixed-step clock, taken
# by scripts/play-arcade.txt from the title into a race, in a Documents folder of its own
# that starts empty each time (so the game's first start asks its questions, which the
# script answers); the race's frame ends in $(BUILD)/screenshot.png.
RUN_DOCS  := $(BUILD)/run-documents
RUN_ARGS  ?= --fixed-step --frames 1990 --size 1334x750 --documents $(RUN_DOCS) \
             --script scripts/play-arcade.txt --screenshot $(BUILD)/screenshot.png

.PHONY: run test configure deps

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null

# The program and only what it needs: the libraries it links and the data it runs on (each
# a dependency of the Zipvane target), no test program.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target Zipvane
	@rm -rf $(RUN_DOCS)
	$(BUILD)/game/Zipvane $(RUN_ARGS)

# Everything, then every test.
test: configure
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
