# make run   - install what is missing, build Tavrix alone (no tests or benchmarks), start it
# make test  - install what is missing, build, check the include graph of src/, run every test
# make bench - build and run the benchmarks
# make asan  - build in build-asan with AddressSanitizer and UndefinedBehaviorSanitizer, run the unit tests
PRESET ?= default
BUILD  := build
JOBS   ?= $(shell nproc)

.PHONY: deps configure build build-app run test bench asan clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

# Qt's moc step is forced to rescan: with globbed sources, a header that newly declares Q_OBJECT is
# otherwise missed by an incremental build.
build: configure
	@rm -f $(BUILD)/tavrix_core_autogen/timestamp $(BUILD)/tests/*_autogen/timestamp
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the program itself needs: about a third of the whole build.
build-app: configure
	@rm -f $(BUILD)/tavrix_core_autogen/timestamp
	@cmake --build $(BUILD) -j $(JOBS) --target tavrix

run: build-app
	./$(BUILD)/tavrix $(ARGS)

# Tests fetch only from loopback and get fresh home, config, data, cache and runtime folders.
test: build
	@python3 scripts/include-graph
	@bash scripts/run-tests $(BUILD) $(JOBS)

bench: build
	@bash scripts/run-bench $(BUILD)

# Any report of either sanitizer fails the run.
asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build-asan -j $(JOBS) --target unit_tests
	@bash -c 'source scripts/isolated-env && cd build-asan && \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  QT_QPA_PLATFORM=offscreen ./tests/unit_tests --gtest_brief=1'

clean:
	rm -rf $(BUILD) build-debug build-asan
