# Sharing the object.
#   make demo       install what is missing (tools/deps.sh demo), build the
#                   Linux plug-in alone (no tests, build/demo-tree), render the
#                   demo patch in Pd into build/demo/tirovane.wav and
#                   build/demo/tirovane.png
#   make install    the plug-in of this machine, its help patch, README.md and
#                   LICENSE into $(DESTDIR)$(PDLIBDIR)/tirovane
#   make uninstall  remove them again
#   make deken      build/tirovane[vVERSION](Linux-amd64-32)...dek, the package
#                   for Pd's "Find externals": one folder with the plug-in of
#                   every platform of DIST_PLATFORMS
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

# Each preset's plug-in: its file extension (which Pd 0.53 to 0.56 try
# first, so the files of all platforms share one folder) and its deken
# platform name.
dist_ext_linux := l_amd64
dist_ext_linux-arm64 := l_arm64
dist_ext_linux-armhf := l_arm
dist_ext_windows-i686 := m_i386
dist_ext_windows-x64 := m_amd64
dist_deken_linux := Linux-amd64-32
dist_deken_linux-arm64 := Linux-arm64-32
dist_deken_linux-armhf := Linux-armv7-32
dist_deken_windows-i686 := Windows-i386-32
dist_deken_windows-x64 := Windows-amd64-32

# The platforms the package holds: those of PRESETS that have a deken
# name, so adding linux-arm64 and linux-armhf to PRESETS packages them too.
DIST_PLATFORMS ?= $(filter linux linux-arm64 linux-armhf windows-i686 windows-x64,$(PRESETS))

# What is packed, and what is built first; the tests point these at the
# build trees under test and build nothing. DIST_BIN_<preset> holds that
# preset's plug-in; the help patch and meta file come from DIST_LINUX_BIN.
$(foreach p,$(DIST_PLATFORMS),$(eval DIST_BIN_$(p) ?= build/$(p)/bin))
DIST_LINUX_BIN ?= build/linux/bin
DIST_INSTALL_BUILD ?= build-linux
DIST_DEKEN_BUILD ?= $(DIST_PLATFORMS:%=build-%)
DEKEN_DIR ?= build

# make install runs where Pd runs: the linux preset built natively there
# names its plug-in after this machine's processor.
DIST_HOST_EXT := $(patsubst x86_64,l_amd64,$(patsubst aarch64,l_arm64,$(patsubst armv%l,l_arm,$(shell uname -m))))
DIST_PLUGIN := tirovane~.$(DIST_HOST_EXT)

DIST_DEK := tirovane[v$(DIST_VERSION)]$(subst $() ,,$(foreach d,$(sort $(foreach p,$(DIST_PLATFORMS),$(dist_deken_$(p)))),($(d)))).dek
DIST_LIBDIR := $(DESTDIR)$(PDLIBDIR)/tirovane
DIST_FILES := $(DIST_PLUGIN) tirovane~-help.pd README.md LICENSE

CHECKS += test-dist

.PHONY: demo demo-build install uninstall deken test-dist

# Only what the render uses: the plug-in and the help patch beside it,
# none of the tests, in a tree of its own.
DEMO_TREE ?= build/demo-tree
demo:
	@tools/deps.sh demo
	@$(MAKE) --no-print-directory demo-build
	@sh demo/render.sh $(DEMO_TREE)/bin build/demo

demo-build:
	@[ -f $(DEMO_TREE)/CMakeCache.txt ] || \
	    cmake --preset linux -B $(DEMO_TREE) -DVANTO_TESTS=OFF >/dev/null
	cmake --build $(DEMO_TREE) -j $(JOBS) --target tirovane_plugin

install: $(DIST_INSTALL_BUILD)
	@[ -n '$(PDLIBDIR)' ] || { echo "install: PDLIBDIR is empty" >&2; exit 1; }
	@case '$(DIST_HOST_EXT)' in l_*) ;; *) echo "install: no plug-in for a $(DIST_HOST_EXT) machine" >&2; exit 1 ;; esac
	install -d '$(DIST_LIBDIR)'
	install -m 755 '$(DIST_LINUX_BIN)/$(DIST_PLUGIN)' '$(DIST_LIBDIR)/'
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
	@[ -n '$(DIST_PLATFORMS)' ] || { echo "deken: no platform to package" >&2; exit 1; }
	@grep -q 'VERSION $(DIST_VERSION);' '$(DIST_LINUX_BIN)/tirovane-meta.pd' || \
	    { echo "deken: $(DIST_LINUX_BIN)/tirovane-meta.pd is not for $(DIST_VERSION): rebuild" >&2; exit 1; }
	@mkdir -p '$(DEKEN_DIR)'
	@set -e; out=$$(cd '$(DEKEN_DIR)' && pwd); stage=$$out/deken-stage; \
	rm -rf "$$stage" "$$out/$(DIST_DEK)"; mkdir -p "$$stage/tirovane"; \
	cp $(foreach p,$(DIST_PLATFORMS),'$(DIST_BIN_$(p))/tirovane~.$(dist_ext_$(p))') \
	    '$(DIST_LINUX_BIN)/tirovane~-help.pd' '$(DIST_LINUX_BIN)/tirovane-meta.pd' \
	    README.md LICENSE "$$stage/tirovane/"; \
	(cd "$$stage" && zip -q -r -X "$$out/$(DIST_DEK)" tirovane); \
	rm -rf "$$stage"; \
	echo "deken: $$out/$(DIST_DEK)"

test-dist: $(DIST_DEKEN_BUILD)
	@$(MAKE) --no-print-directory demo
	@sh tests/dist/check-demo.sh build/demo
	@$(MAKE) --no-print-directory deken
	@sh tests/dist/check-deken.sh 'build/$(DIST_DEK)' $(DIST_VERSION) build/linux/bin \
	    $(foreach p,$(DIST_PLATFORMS),'$(p)=$(DIST_BIN_$(p))')
