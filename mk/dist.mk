# Sharing the object.
#   make demo       install what is missing (tools/deps.sh demo), build the
#                   Linux plug-in alone (no tests, build/demo-tree), render the
#                   demo patch in Pd into build/demo/tirovane.wav and
#                   build/demo/tirovane.png
#   make install    the plug-in of this machine (built alone, installed
#                   without debug information), its help patch, the users'
#                   README (README-user.md as README.md) with its pictures
#                   and LICENSE into $(DESTDIR)$(PDLIBDIR)/tirovane~, and
#                   what an earlier install left in .../tirovane removed
#   make uninstall  remove them again (from both folders)
#   make deken      build/tirovane~[vVERSION](Linux-amd64-32)...dek, the package
#                   for Pd's "Find externals": one folder with the plug-in of
#                   every platform of DIST_PLATFORMS (each built alone and
#                   packed without debug information) and what make
#                   install puts beside it
#   make test-dist  make demo and make deken, with their results checked,
#                   and the README's commands run right after make demo (in
#                   make check; the same checks but that one run in ctest
#                   on any build)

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

# The platform table (cmake/platforms.txt, which CMake reads too): each
# preset's file extension and deken name, as dist_ext_<preset> and
# dist_deken_<preset>.
DIST_TABLE := cmake/platforms.txt
dist_rows := $(shell awk '/^[a-z]/ { print $$1 "/" $$5 "/" $$6 }' $(DIST_TABLE))
dist_field = $(word $(2),$(subst /, ,$(1)))
$(foreach r,$(dist_rows),$(eval dist_ext_$(call dist_field,$(r),1) := $(call dist_field,$(r),2)))
$(foreach r,$(dist_rows),$(eval dist_deken_$(call dist_field,$(r),1) := $(call dist_field,$(r),3)))
DIST_TABLE_PRESETS := $(foreach r,$(dist_rows),$(call dist_field,$(r),1))

# The platforms the package holds: those of PRESETS that the table has.
DIST_PLATFORMS ?= $(filter $(DIST_TABLE_PRESETS),$(PRESETS))

# What is packed, and what is built first; the tests point these at the
# build trees under test and build nothing. DIST_TREE_<preset> is that
# preset's build tree, from which its plug-in is taken without debug
# information (cmake --install --strip: each tree has the strip of its
# target); the help patch and meta file come from DIST_LINUX_BIN.
$(foreach p,$(DIST_TABLE_PRESETS),$(eval DIST_TREE_$(p) ?= build/$(p)))
DIST_LINUX_BIN ?= $(DIST_TREE_linux)/bin
DIST_INSTALL_BUILD ?= plugin-linux
DIST_DEKEN_BUILD ?= $(DIST_PLATFORMS:%=plugin-%)
DEKEN_DIR ?= build
# $(call dist_plugin_into,<tree>,<folder>): the tree's plug-in, stripped.
dist_plugin_into = DESTDIR= cmake --install '$(1)' --component plugin --strip --prefix "$(2)" >/dev/null

# make install runs where Pd runs: the linux preset built natively there
# names its plug-in after this machine's processor, as the table's Linux
# row of that processor with Pd's usual 32-bit samples says.
DIST_HOST_EXT := $(shell tools/host-ext.sh $(DIST_TABLE))
DIST_PLUGIN := tirovane~.$(DIST_HOST_EXT)

# The README shipped is the one for Pd's users; the pictures it shows go
# beside it, at the paths it shows them from.
DIST_README := README-user.md
dist_picture_sed := s/.*!\[[^]]*\](\([^):]*\)).*/\1/p
DIST_PICTURES := $(shell sed -n '$(dist_picture_sed)' $(DIST_README))

# The folder is named after the object: Pd looks for [tirovane~] also as
# tirovane~/tirovane~.<extension> in each folder of its path, so a bare
# box finds it there. The package has the folder's name, which is how
# deken knows what to replace when it installs a newer one. A universal
# file's row names its deken platforms with commas between.
DIST_NAME := tirovane~
dist_comma := ,
DIST_DEK := $(DIST_NAME)[v$(DIST_VERSION)]$(subst $() ,,$(foreach d,$(sort $(foreach p,$(DIST_PLATFORMS),$(subst $(dist_comma), ,$(dist_deken_$(p))))),($(d)))).dek
DIST_LIBDIR := $(DESTDIR)$(PDLIBDIR)/$(DIST_NAME)
# Where installs before the folder took the object's name put the same
# files. Left there, its older plug-in would be the one that patches with
# [declare -path tirovane] load.
DIST_OLD_LIBDIR := $(DESTDIR)$(PDLIBDIR)/tirovane
DIST_FILES := $(DIST_PLUGIN) tirovane~-help.pd README.md LICENSE $(DIST_PICTURES)

# Each preset's plug-in alone, none of its tests.
.PHONY: $(DIST_TABLE_PRESETS:%=plugin-%)
$(DIST_TABLE_PRESETS:%=plugin-%): plugin-%: build/%/CMakeCache.txt
	cmake --build build/$* -j $(JOBS) --target tirovane_plugin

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

# Only what install put there; a folder goes if nothing else is in it.
# $(call dist_remove,<folder>,<target>)
dist_remove = [ ! -d '$(1)' ] || { \
	echo "$(2): removing $(1)"; \
	rm -f $(DIST_FILES:%='$(1)/%'); \
	for d in $(sort $(filter-out .,$(dir $(DIST_PICTURES:%=./%)))); do \
	    rmdir '$(1)'/"$$d" 2>/dev/null || true; \
	done; \
	rmdir '$(1)' 2>/dev/null || echo "$(2): kept $(1), which holds other files"; }

install: $(DIST_INSTALL_BUILD)
	@[ -n '$(PDLIBDIR)' ] || { echo "install: PDLIBDIR is empty" >&2; exit 1; }
	@case '$(DIST_HOST_EXT)' in l_*) ;; *) echo "install: no plug-in for a $$(uname -m) machine" >&2; exit 1 ;; esac
	install -d '$(DIST_LIBDIR)'
	$(call dist_plugin_into,$(DIST_TREE_linux),$(DIST_LIBDIR))
	install -m 644 '$(DIST_LINUX_BIN)/tirovane~-help.pd' LICENSE '$(DIST_LIBDIR)/'
	install -m 644 $(DIST_README) '$(DIST_LIBDIR)/README.md'
	$(foreach f,$(DIST_PICTURES),install -D -m 644 '$(f)' '$(DIST_LIBDIR)/$(f)' &&) true
	@$(call dist_remove,$(DIST_OLD_LIBDIR),install)
	@echo "installed in $(DIST_LIBDIR)"
	@echo "in a patch: [tirovane~]"

uninstall:
	@$(call dist_remove,$(DIST_LIBDIR),uninstall)
	@$(call dist_remove,$(DIST_OLD_LIBDIR),uninstall)

deken: $(DIST_DEKEN_BUILD)
	@[ -n '$(DIST_PLATFORMS)' ] || { echo "deken: no platform to package" >&2; exit 1; }
	@grep -q 'VERSION $(DIST_VERSION);' '$(DIST_LINUX_BIN)/tirovane~-meta.pd' || \
	    { echo "deken: $(DIST_LINUX_BIN)/tirovane~-meta.pd is not for $(DIST_VERSION): rebuild" >&2; exit 1; }
	@mkdir -p '$(DEKEN_DIR)'
	@set -e; out=$$(cd '$(DEKEN_DIR)' && pwd); stage=$$out/deken-stage; \
	rm -rf "$$stage" "$$out/$(DIST_DEK)"; dir=$$stage/'$(DIST_NAME)'; mkdir -p "$$dir"; \
	$(foreach p,$(DIST_PLATFORMS),$(call dist_plugin_into,$(DIST_TREE_$(p)),$$dir);) \
	cp '$(DIST_LINUX_BIN)/tirovane~-help.pd' '$(DIST_LINUX_BIN)/tirovane~-meta.pd' LICENSE "$$dir/"; \
	cp $(DIST_README) "$$dir/README.md"; \
	$(foreach f,$(DIST_PICTURES),install -D -m 644 '$(f)' "$$dir/$(f)";) \
	(cd "$$stage" && zip -q -r -X "$$out/$(DIST_DEK)" '$(DIST_NAME)'); \
	rm -rf "$$stage"; \
	echo "deken: $$out/$(DIST_DEK)"

test-dist: $(DIST_DEKEN_BUILD)
	@$(MAKE) --no-print-directory demo
	@sh tests/dist/check-demo.sh build/demo
	@sh tests/dist/readme.sh pd . $(DEMO_TREE)/bin
	@$(MAKE) --no-print-directory deken
	@sh tests/dist/check-deken.sh 'build/$(DIST_DEK)' $(DIST_VERSION) '$(DIST_LINUX_BIN)' \
	    $(foreach p,$(DIST_PLATFORMS),'$(p)=$(DIST_TREE_$(p))/bin')
