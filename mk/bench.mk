# Speed.
#   make bench  build the benchmark programs, run them (compute with Google
#               Benchmark, the block routine in interleaved rounds, real Pd
#               in batch mode,
#               the Windows build's compute under wine, and tirovane~
#               against phasor~ in each Pd of BENCH_PDS, 200 of each with
#               four frequency inputs and 1000 with a steady one, block by
#               block and under callgrind: bench/pd_blocks.py) and print
#               one table of ratios with the figures they came from and
#               their goals. Not in make check: speed is measured here,
#               never asserted there.
#   make bench-blocks
#               only pd_blocks.py, time and instructions, and its lines of
#               the table (about five minutes)
#   make bench-instructions
#               only the callgrind part of pd_blocks.py (instructions and
#               simulated cache misses per object-block; deterministic,
#               about a minute) and its lines of the table
# The build trees may be others, e.g. make bench BENCH_LINUX_DIR=/tmp/l.
BENCH_LINUX_DIR ?= build/linux
BENCH_WINDOWS_DIR ?= build/windows-i686
BENCH_OUT ?= $(BENCH_LINUX_DIR)/bench
BENCH_PD ?= pd
# The Pds of bench/pd_blocks.py, LABEL=PROGRAM: the machine's and Pd 0.56
# where make pd-hosts has built it (run first by make bench).
BENCH_PD056 ?= build/hosts/pd-0.56-linux/bin/pd
# And Pd64 0.56 with the Pd64 build's plug-in and probe, measured against
# the 32-bit object per channel.
BENCH_PD64 ?= build/hosts/pd64-0.56-linux/bin/pd64
BENCH_PD64_DIR ?= build/linux-pd64
# (Its commas split no function's arguments once in a variable.)
BENCH_PD64_ENTRY = pd64-0.56=$(BENCH_PD64),$(BENCH_PD64_DIR)/bin,$(BENCH_PD64_DIR)/bench/probe
BENCH_PDS ?= pd=$(BENCH_PD) $(if $(wildcard $(BENCH_PD056)),pd-0.56=$(BENCH_PD056)) \
    $(if $(wildcard $(BENCH_PD64)),$(BENCH_PD64_ENTRY))
# Rounds of the per-block timing; the core it runs on (the last one).
BENCH_PD_ROUNDS ?= 12
BENCH_CPU ?= $(shell echo $$(($$(nproc) - 1)))
# Repetitions of each Google Benchmark, in random order among the others
# so that a change of the machine's pace moves all alike; the table takes
# their medians.
BENCH_REPS ?= 21
# The benchmarks on one core, where taskset exists.
BENCH_PIN := $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c $(BENCH_CPU))
BENCH_FLAGS := --benchmark_format=json --benchmark_repetitions=$(BENCH_REPS) \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.05

BENCH_BLOCKS = python3 bench/pd_blocks.py $(1) --plugins $(BENCH_LINUX_DIR)/bin \
    $(foreach p,$(BENCH_PDS),--pd $(p))
BENCH_NO_PD056 = $(if $(wildcard $(BENCH_PD056)),,echo "bench: no Pd 0.56 at $(BENCH_PD056) \
    (make pd-hosts builds it), measured without it" >&2)

# The pd_blocks.py part of make bench, recipe lines: the Pd64 build's
# plug-in and probe first, where Pd64 is there.
define BENCH_RUN_BLOCKS
@$(BENCH_NO_PD056)
$(BENCH_PD64_BUILD)
@echo "bench: Pd per block, interleaved" >&2
@$(call BENCH_BLOCKS,time) --probe $(BENCH_LINUX_DIR)/bench/probe \
    --rounds $(BENCH_PD_ROUNDS) --cpu $(BENCH_CPU) >$(BENCH_OUT)/pd_blocks_time.json
@echo "bench: Pd per block, instructions under callgrind" >&2
@$(call BENCH_BLOCKS,instructions) --jobs $(JOBS) >$(BENCH_OUT)/pd_blocks_instructions.json
endef

BENCH_PD64_BUILD = @$(if $(wildcard $(BENCH_PD64)),\
    [ -f $(BENCH_PD64_DIR)/CMakeCache.txt ] || cmake --preset linux-pd64 -B $(BENCH_PD64_DIR) >/dev/null; \
    cmake --build $(BENCH_PD64_DIR) -j $(JOBS) --target tirovane_plugin tickstamp >/dev/null)

.PHONY: bench bench-blocks bench-instructions

bench: deps pd-hosts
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
	$(BENCH_RUN_BLOCKS)
	@echo "bench: Windows build under wine" >&2
	@$(BENCH_PIN) tools/wine-run $(BENCH_WINDOWS_DIR)/bin/compute_timer.exe \
	    >$(BENCH_OUT)/windows.jsonl
	@python3 bench/report.py $(BENCH_OUT)

bench-instructions: pd-hosts
	@[ -f $(BENCH_LINUX_DIR)/CMakeCache.txt ] || cmake --preset linux -B $(BENCH_LINUX_DIR) >/dev/null
	@cmake --build $(BENCH_LINUX_DIR) -j $(JOBS) --target tirovane_plugin >/dev/null
	@mkdir -p $(BENCH_OUT)
	@$(BENCH_NO_PD056)
	$(BENCH_PD64_BUILD)
	@$(call BENCH_BLOCKS,instructions) --jobs $(JOBS) >$(BENCH_OUT)/pd_blocks_instructions.json
	@python3 bench/report.py --instructions $(BENCH_OUT)

bench-blocks: pd-hosts
	@[ -f $(BENCH_LINUX_DIR)/CMakeCache.txt ] || cmake --preset linux -B $(BENCH_LINUX_DIR) >/dev/null
	@cmake --build $(BENCH_LINUX_DIR) -j $(JOBS) --target tirovane_plugin tickstamp >/dev/null
	@mkdir -p $(BENCH_OUT)
	$(BENCH_RUN_BLOCKS)
	@python3 bench/report.py --blocks $(BENCH_OUT)
