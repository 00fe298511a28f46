# The two commands of the project: `make run` and `make test`.
BUILD     ?= build
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=
RUN_ARGS  ?= --frames 660 --screenshot $(BUILD)/screenshot.png

.PHONY: run test configure deps

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null

# The program and only what it needs: the libraries it links and the data it runs on (each
# a dependency of the Zipvane target), no test program.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target Zipvane
	$(BUILD)/game/Zipvane $(RUN_ARGS)

# Everything, then every test.
test: configure
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
