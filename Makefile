# pricedesk build entry points.
#   make        build build/pricedesk, build/pricedesk-data and build/pricedesk-data-serve
#   make run    build build/pricedesk alone, quietly, and start it on the bundled data
#   make test   build everything else and run every test, normal build and sanitizer build
#               (make test WERROR=ON: and fail on any compiler warning, as CI does)
#   make fuzz   build the libFuzzer targets with clang++ and run each 5 minutes
#   make fuzz-ci  the same, 30 seconds each
#   make bench  build optimised and run the benchmarks (figures in bench/RESULTS.md)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# WERROR=ON makes every compiler warning an error (CI sets it); given, it is
# written into the build folders' configuration before they build.
WERROR ?=
WERROR_ARG := $(if $(WERROR),-DPRICEDESK_WERROR=$(WERROR))
BUILD := build
ASAN_BUILD := build-asan
WORK := $(BUILD)/work
PRINT_FILE := $(abspath $(WORK))/printer.txt

.PHONY: all run test test-normal test-asan deps test-deps clean fuzz fuzz-ci fuzz-build fuzz-deps bench bench-deps

PROGRAMS := --target pricedesk --target pricedesk-data --target pricedesk-data-serve

all: deps $(BUILD)/Makefile
	$(if $(WERROR),cmake -S . -B $(BUILD) $(WERROR_ARG) >/dev/null)
	cmake --build $(BUILD) -j$(JOBS) $(PROGRAMS)

$(BUILD)/Makefile:
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_ARG) > $(BUILD)/configure.log 2>&1 || \
	  { cat $(BUILD)/configure.log; exit 1; }

$(ASAN_BUILD)/Makefile:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPRICEDESK_SANITIZE=ON $(WERROR_ARG)

deps:
	@sh tools/ensure-deps.sh

test-deps:
	@sh tools/ensure-deps.sh test

# The program runs on a copy of the bundled data in build/work, so data/ is
# never written to; the copy is made afresh whenever data/ has changed,
# keeping the owner name typed on the first start and the print file.  The
# build is quiet (its output is in build/build.log, shown when it fails),
# so that nothing of it stays on the screen.
run: deps $(BUILD)/Makefile
	@echo "Building pricedesk..."
	@cmake --build $(BUILD) -j$(JOBS) --target pricedesk > $(BUILD)/build.log 2>&1 || \
	  { cat $(BUILD)/build.log; exit 1; }
	@sh tools/refresh-work.sh data $(WORK)
	@cd $(WORK) && PRICEDESK_PRINTER="$(PRINT_FILE)" ../pricedesk $(ARGS); \
	  status=$$?; echo "Printouts of this session were appended to $(PRINT_FILE)"; exit $$status

test: test-normal test-asan

test-normal: test-deps $(BUILD)/Makefile
	$(if $(WERROR),cmake -S . -B $(BUILD) $(WERROR_ARG) >/dev/null)
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan: test-deps $(ASAN_BUILD)/Makefile
	$(if $(WERROR),cmake -S . -B $(ASAN_BUILD) $(WERROR_ARG) >/dev/null)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

FUZZ_BUILD := build-fuzz
BENCH_BUILD := build-bench

$(FUZZ_BUILD)/Makefile:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPRICEDESK_SANITIZE=ON -DPRICEDESK_FUZZ=ON -DPRICEDESK_TESTS=OFF

fuzz-deps:
	@sh tools/ensure-deps.sh fuzz

fuzz-build: deps fuzz-deps $(FUZZ_BUILD)/Makefile
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_all

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD) 300

fuzz-ci: fuzz-build
	FUZZ_SEED=1 sh fuzz/run.sh $(FUZZ_BUILD) 30

$(BENCH_BUILD)/Makefile:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRICEDESK_BENCH=ON -DPRICEDESK_TESTS=OFF

bench-deps:
	@sh tools/ensure-deps.sh bench

# The page's benchmark drives the browser that the tests install.
bench: deps test-deps bench-deps $(BENCH_BUILD)/Makefile
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target bench_all
	sh bench/run.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
