# Speed.
#   make bench  build the benchmark programs, run them (compute with Google
#               Benchmark, the block routine in interleaved rounds, real Pd
#               in batch mode,
#               the Windows build's compute under wine) and print one table
#               of ratios with the figures they came from. Not in make
#               check: speed is measured here, never asserted there.
# The build trees may be others, e.g. make bench BENCH_LINUX_DIR=/tmp/l.
BENCH_LINUX_DIR ?= build/linux
BENCH_WINDOWS_DIR ?= build/windows-i686
BENCH_OUT ?= $(BENCH_LINUX_DIR)/bench
BENCH_PD ?= pd
# Repetitions of each Google Benchmark, in random order among the others
# so that a change of the machine's pace moves all alike; the table takes
# their medians.
BENCH_REPS ?= 21
# The benchmarks on one core, where taskset exists.
BENCH_PIN := $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c $$(($$(nproc) - 1)))
BENCH_FLAGS := --benchmark_format=json --benchmark_repetitions=$(BENCH_REPS) \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.05

.PHONY: bench

bench: deps
	@[ -f $(BENCH_LINUX_DIR)/CMakeCache.txt ] || cmake --preset linux -B $(BENCH_LINUX_DIR) >/dev/null
	@[ -f $(BENCH_WINDOWS_DIR)/CMakeCache.txt ] || \
	    cmake --preset windows-i686 -B $(BENCH_WINDOWS_DIR) >/dev/null
	@cmake --build $(BENCH_LINUX_DIR) -j $(JOBS) --target bench_programs >/dev/null
	@cmake --build $(BENCH_WINDOWS_DIR) -j $(JOBS) --target compute_timer >/dev/null
	@mkdir -p $(BENCH_OUT)
	@echo "bench: compute" >&2
	@$(BENCH_PIN) $(BENCH_LINUX_DIR)/bin/compute_bench $(BENCH_FLAGS) >$(BENCH_OUT)/compute.json
	@echo "bench: block routine" >&2
	@$(BENCH_PIN) $(BENCH_LINUX_DIR)/bin/layer_timer >$(BENCH_OUT)/layer.json
	@echo "bench: Pd" >&2
	@python3 bench/pd_bench.py $(BENCH_PD) $(BENCH_LINUX_DIR)/bin >$(BENCH_OUT)/pd.json
	@echo "bench: Windows build under wine" >&2
	@$(BENCH_PIN) tools/wine-run $(BENCH_WINDOWS_DIR)/bin/compute_timer.exe \
	    >$(BENCH_OUT)/windows.jsonl
	@python3 bench/report.py $(BENCH_OUT)
