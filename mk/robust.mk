# Robustness checks.
#   make test-linux-asan   unit and stand-in-host tests under ASan and UBSan
#                          (plug-ins built the same way; leaks fail)
#   make fuzz-check        the libFuzzer targets on their seeds, then
#                          FUZZ_CHECK_SECONDS each, side by side (in make check)
#   make fuzz              the same for FUZZ_SECONDS each (default 600)
# Real Pd under valgrind is a ctest case of the linux preset (tests/valgrind).
#
# UBSan's vptr check is off in linux-asan: the layer tests look into objects
# of plug-ins loaded RTLD_LOCAL, whose classes the test program does not link.
CHECKS += test-linux-asan fuzz-check

.PHONY: build-linux-asan test-linux-asan fuzz-build fuzz-check fuzz

build-linux-asan: build/linux-asan/CMakeCache.txt
	cmake --build --preset linux-asan -j $(JOBS)

test-linux-asan: build-linux-asan
	ctest --preset linux-asan -j $(JOBS)

FUZZ_DIR ?= build/fuzz
FUZZ_CXX ?= clang++
FUZZ_CHECK_SECONDS ?= 15
FUZZ_SECONDS ?= 600
FUZZ_TARGETS := layer_tirovane layer_vtest opts registry
# The rounding rules of the plug-in build, and every check on.
FUZZ_CXXFLAGS := -std=c++17 -g -O1 -fno-omit-frame-pointer -ffp-contract=off -fno-fast-math \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Wall -Wextra -Wno-cast-function-type -I. -I/usr/include/pd

# The stand-in host calls methods through casts of their types, as Pd does
# from C, and takes Pd's variadic signatures as declared: neither is a
# fault of the plug-in, so the function-type check and the va_start warning
# are off for that file only.
$(FUZZ_DIR)/obj/tests/host/host.o: FUZZ_EXTRA := -fno-sanitize=function -Wno-varargs

$(FUZZ_DIR)/obj/%.o: %.cpp
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_CXXFLAGS) $(FUZZ_EXTRA) -MMD -MP -c $< -o $@

fuzz_objs = $(patsubst %,$(FUZZ_DIR)/obj/%.o,$(1))
FUZZ_LAYER := tests/fuzz/layer_fuzz tests/host/host pd/vanto pd/vanto_dsp pd/fade pd/fpmode processor/dsp processor/runs \
  processor/tirovane \
  ui/UI ui/PdUI util/opts
# One binding per binary: each defines the class name and the processor.
FUZZ_SRC_layer_tirovane := $(FUZZ_LAYER) pd/tirovane_tilde util/mem
FUZZ_SRC_layer_vtest := $(FUZZ_LAYER) tests/plugins/vtest_tilde tests/plugins/probe \
  tests/support/fault_mem
FUZZ_SRC_opts := tests/fuzz/opts_fuzz util/opts
FUZZ_SRC_registry := tests/fuzz/registry_fuzz ui/UI ui/PdUI tests/support/fault_mem

define fuzz_binary
$(FUZZ_DIR)/bin/$(1): $(call fuzz_objs,$(FUZZ_SRC_$(1)))
	@mkdir -p $$(@D)
	$(FUZZ_CXX) $(FUZZ_CXXFLAGS) $$^ -o $$@
endef
$(foreach t,$(FUZZ_TARGETS),$(eval $(call fuzz_binary,$(t))))

-include $(wildcard $(FUZZ_DIR)/obj/*/*.d $(FUZZ_DIR)/obj/*/*/*.d)

fuzz-build: $(FUZZ_TARGETS:%=$(FUZZ_DIR)/bin/%)

# make check runs its steps one at a time: the build takes its own jobs.
fuzz-check:
	@$(MAKE) --no-print-directory -j $(JOBS) fuzz-build
	@sh tests/fuzz/run.sh $(FUZZ_DIR)/bin $(FUZZ_DIR) $(FUZZ_CHECK_SECONDS) $(FUZZ_TARGETS)

fuzz:
	@$(MAKE) --no-print-directory -j $(JOBS) fuzz-build
	@sh tests/fuzz/run.sh $(FUZZ_DIR)/bin $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)
