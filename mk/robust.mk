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

# The fuzz targets come from the linux-fuzz preset (clang, libFuzzer,
# ASan and UBSan; tests/fuzz/CMakeLists.txt); their corpora, logs and
# failing inputs go into FUZZ_DIR.
FUZZ_DIR ?= build/fuzz
FUZZ_BIN := build/linux-fuzz/bin/fuzz
FUZZ_CHECK_SECONDS ?= 15
FUZZ_SECONDS ?= 600
FUZZ_TARGETS := layer_tirovane layer_vtest opts registry processor_wide

fuzz-build: build/linux-fuzz/CMakeCache.txt
	cmake --build --preset linux-fuzz -j $(JOBS)

fuzz-check: fuzz-build
	@sh tests/fuzz/run.sh $(FUZZ_BIN) $(FUZZ_DIR) $(FUZZ_CHECK_SECONDS) $(FUZZ_TARGETS)

fuzz: fuzz-build
	@sh tests/fuzz/run.sh $(FUZZ_BIN) $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)
