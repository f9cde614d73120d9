# make        build both plug-ins
# make check  install what is missing, build both, run every test
# make clean  remove the build trees
PRESETS := linux windows-i686
JOBS ?= $(shell nproc)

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

check: deps
	@$(MAKE) --no-print-directory all
	@$(MAKE) --no-print-directory $(PRESETS:%=test-%)

clean:
	rm -rf build
