# make        build the plug-ins of PRESETS
# make check  install what is missing, build them, run every test step
#             (CHECKS), and end with one line: how many passed and failed,
#             and what was skipped and why
# make clean  remove the build trees
# Further targets come from mk/*.mk; each may add steps to CHECKS.
# Every preset of the platform table (cmake/platforms.txt).
TABLE_PRESETS := $(shell awk '/^[a-z]/ { print $$1 }' cmake/platforms.txt)
# On an x86-64 machine every platform; elsewhere (an ARM board, say) the
# native plug-in, as the cross toolchains and wine are x86-64 programs.
ifeq ($(shell uname -m),x86_64)
PRESETS := $(TABLE_PRESETS)
else
PRESETS := linux
endif
# Presets with build- and test- targets that make and make check leave
# out there.
MORE_PRESETS := $(filter-out linux,$(TABLE_PRESETS))
JOBS ?= $(shell nproc)
CHECKS := $(PRESETS:%=test-%)
ALL_PRESETS := $(PRESETS) $(filter-out $(PRESETS),$(MORE_PRESETS))

.PHONY: all deps check clean $(ALL_PRESETS:%=build-%) $(ALL_PRESETS:%=test-%)

all: $(PRESETS:%=build-%)

deps:
	@tools/deps.sh

build/%/CMakeCache.txt:
	cmake --preset $* >/dev/null

$(ALL_PRESETS:%=build-%): build-%: build/%/CMakeCache.txt
	cmake --build --preset $* -j $(JOBS)

$(ALL_PRESETS:%=test-%): test-%: build-%
	ctest --preset $* -j $(JOBS)

# A fresh wine prefix is made once, before test programs start in parallel;
# the 64-bit build has a prefix of its own.
test-windows-i686: wine-prefix
test-windows-x64 test-windows-x64-pd64: wine64-prefix
.PHONY: wine-prefix wine64-prefix
wine-prefix:
	@tools/wine-run wineboot -i >/dev/null 2>&1 || true
wine64-prefix:
	@tools/wine-run --win64 wineboot -i >/dev/null 2>&1 || true

# The ARM builds run their real-Pd tests in Debian's own ARM Pd, unpacked
# into a private root (the cross trees' tests find it there).
# The package test of the linux build loads the package in them too.
test-linux-arm64: pd-root-arm64
test-linux-armhf: pd-root-armhf
test-linux test-dist: pd-root-arm64 pd-root-armhf
.PHONY: pd-root-arm64 pd-root-armhf
pd-root-arm64 pd-root-armhf: pd-root-%:
	@tools/arm-pd-root.sh $* build/pd-root-$*

# The other Pds the tests run, built or unpacked once into build/hosts
# (tools/pd-hosts.sh): Pd 0.56, Pd64, 0.54 and 0.52 from the source archives
# in the folder PD_SOURCES (without one, the tests of its Pds skip, except
# under CI=true), Debian's 0.55.2. Its default is beside the repository's
# top; a worktree's top is that of the repository it belongs to.
ifndef PD_SOURCES
PD_SOURCES := $(abspath $(or $(shell git rev-parse --path-format=absolute --git-common-dir \
    2>/dev/null | sed -n 's|/\.git$$||p'),$(CURDIR))/../shared/hosts)
endif
$(ALL_PRESETS:%=test-%) test-dist: pd-hosts
.PHONY: pd-hosts
pd-hosts:
	@tools/pd-hosts.sh "$(PD_SOURCES)" build/hosts

# Every step runs, one after the other, whatever the others did: first the
# build of all plug-ins (the Linux tests package the Windows ones), then
# CHECKS. The last line sums up, with what was skipped and why (a Pd that
# is not there, say: tools/check-skips.sh reads the steps' output, kept in
# build/check.log, and the logs of the ctest runs they made); the exit
# status is 1 if any step failed.
check: deps
	@passed= failed=; mkdir -p build; log=build/check.log; : >"$$log"; \
	touch build/.check-start; \
	for step in all $(CHECKS); do \
	    echo "check: $$step ..."; \
	    { $(MAKE) --no-print-directory -k $$step; echo $$? >build/.check-status; } 2>&1 | tee -a "$$log"; \
	    if [ "$$(cat build/.check-status)" -eq 0 ]; then \
	        passed="$$passed $$step"; echo "check: $$step passed"; \
	    else \
	        failed="$$failed $$step"; echo "check: $$step FAILED"; \
	    fi; \
	done; \
	skipped=$$(sh tools/check-skips.sh "$(CURDIR)" "$$log" \
	    $$(find build -path '*/Testing/Temporary/LastTest.log' -newer build/.check-start)); \
	set -- $$passed; np=$$#; set -- $$failed; nf=$$#; \
	echo "check: $$np passed, $$nf failed; skipped: $$skipped; passed:$${passed:- none}; failed:$${failed:- none}"; \
	[ $$nf -eq 0 ]

clean:
	rm -rf build

-include $(wildcard mk/*.mk)
