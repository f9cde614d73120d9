# make        build both plug-ins
# make check  install what is missing, build both, run every test
# make clean  remove the build trees
# Further targets come from mk/*.mk; each may add steps to CHECKS.
PRESETS := linux windows-i686
JOBS ?= $(shell nproc)
CHECKS := $(PRESETS:%=test-%)

.PHONY: all deps check clean $(PRESETS:%=build-%) $(PRESETS:%=test-%)

all: $(PRESETS:%=build-%)

deps:
	@tools/deps.sh

build/%/CMakeCache.txt:
	cmake --preset $* >/dev/null

$(PRESETS:%=build-%): build-%: build/%/CMakeCache.txt
	cmake --build --preset $* -j $(JOBS)

$(PRESETS:%=test-%): test-%: build-%
	ctest --preset $* -j $(JOBS)

# A fresh wine prefix is made once, before test programs start in parallel.
test-windows-i686: wine-prefix
.PHONY: wine-prefix
wine-prefix:
	@tools/wine-run wineboot -i >/dev/null 2>&1 || true

check: deps
	@$(MAKE) --no-print-directory all
	@$(MAKE) --no-print-directory -k $(CHECKS)

clean:
	rm -rf build

-include $(wildcard mk/*.mk)
