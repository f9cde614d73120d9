# Sharing the object.
#   make demo       install what is missing, build, render the demo patch in
#                   Pd into build/demo/tirovane.wav and build/demo/tirovane.png
#   make install    the Linux plug-in, its help patch, README.md and LICENSE
#                   into $(DESTDIR)$(PDLIBDIR)/tirovane
#   make uninstall  remove them again
#   make deken      build/tirovane[vVERSION](Linux-amd64-32)(Windows-i386-32).dek,
#                   the package for Pd's "Find externals" (both plug-ins)
#   make test-dist  make demo and make deken, with their results checked
#                   (in make check; the same checks run in ctest on any build)

# The version has one home, project() in CMakeLists.txt; CMake writes it
# into the help patch and the meta file.
DIST_VERSION := $(shell sed -n 's/^project.tirovane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)

# Both are in Pd's own search path on Linux: the first for one user, the
# second for all of them (so root installs there). DIST_UID is whose
# default applies.
DIST_UID ?= $(shell id -u)
ifeq ($(DIST_UID),0)
PDLIBDIR ?= /usr/local/lib/pd-externals
else
PDLIBDIR ?= $(HOME)/.local/lib/pd/extra
endif
DESTDIR ?=

# What is packed, and what is built first; the tests point these at the
# build tree under test and build nothing.
DIST_LINUX_BIN ?= build/linux/bin
DIST_WINDOWS_BIN ?= build/windows-i686/bin
DIST_INSTALL_BUILD ?= build-linux
DIST_DEKEN_BUILD ?= build-linux build-windows-i686
DEKEN_DIR ?= build

DIST_DEK := tirovane[v$(DIST_VERSION)](Linux-amd64-32)(Windows-i386-32).dek
DIST_LIBDIR := $(DESTDIR)$(PDLIBDIR)/tirovane
DIST_FILES := tirovane~.pd_linux tirovane~-help.pd README.md LICENSE

CHECKS += test-dist

.PHONY: demo install uninstall deken test-dist

demo: deps
	@$(MAKE) --no-print-directory build-linux
	@sh demo/render.sh build/linux/bin build/demo

install: $(DIST_INSTALL_BUILD)
	@[ -n '$(PDLIBDIR)' ] || { echo "install: PDLIBDIR is empty" >&2; exit 1; }
	install -d '$(DIST_LIBDIR)'
	install -m 755 '$(DIST_LINUX_BIN)/tirovane~.pd_linux' '$(DIST_LIBDIR)/'
	install -m 644 '$(DIST_LINUX_BIN)/tirovane~-help.pd' README.md LICENSE '$(DIST_LIBDIR)/'
	@echo "installed in $(DIST_LIBDIR)"
	@echo "in a patch: [declare -path tirovane] and [tirovane~], or [tirovane/tirovane~]"

# Only what install put there; the folder goes if nothing else is in it.
uninstall:
	rm -f $(DIST_FILES:%='$(DIST_LIBDIR)/%')
	@if [ -d '$(DIST_LIBDIR)' ]; then \
	    rmdir '$(DIST_LIBDIR)' 2>/dev/null || \
	    echo "uninstall: kept $(DIST_LIBDIR), which holds other files"; \
	fi

deken: $(DIST_DEKEN_BUILD)
	@grep -q 'VERSION $(DIST_VERSION);' '$(DIST_LINUX_BIN)/tirovane-meta.pd' || \
	    { echo "deken: $(DIST_LINUX_BIN)/tirovane-meta.pd is not for $(DIST_VERSION): rebuild" >&2; exit 1; }
	@mkdir -p '$(DEKEN_DIR)'
	@set -e; out=$$(cd '$(DEKEN_DIR)' && pwd); stage=$$out/deken-stage; \
	rm -rf "$$stage" "$$out/$(DIST_DEK)"; mkdir -p "$$stage/tirovane"; \
	cp '$(DIST_LINUX_BIN)/tirovane~.pd_linux' '$(DIST_WINDOWS_BIN)/tirovane~.dll' \
	    '$(DIST_LINUX_BIN)/tirovane~-help.pd' '$(DIST_LINUX_BIN)/tirovane-meta.pd' \
	    README.md LICENSE "$$stage/tirovane/"; \
	(cd "$$stage" && zip -q -r -X "$$out/$(DIST_DEK)" tirovane); \
	rm -rf "$$stage"; \
	echo "deken: $$out/$(DIST_DEK)"

test-dist: build-linux build-windows-i686
	@$(MAKE) --no-print-directory demo
	@sh tests/dist/check-demo.sh build/demo
	@$(MAKE) --no-print-directory deken
	@sh tests/dist/check-deken.sh 'build/$(DIST_DEK)' $(DIST_VERSION) \
	    build/linux/bin build/windows-i686/bin
