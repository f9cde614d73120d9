# make test-embed: tirovane~ linked statically into programs with Pd built
# in (libpd from Pd 0.56's own sources, built once into build/hosts by
# tools/libpd.sh), each flavour an app's own CMake project (tests/embed):
# single-instance, PDINSTANCE, and PDINSTANCE under AddressSanitizer and
# ThreadSanitizer; single-instance for Linux arm64, under qemu, and for
# Pd64. A flavour is name:libpd:sanitizer:toolchain file. Without the Pd source: one line,
# and skipped, except under CI=true.
CHECKS += test-embed
EMBED_FLAVOURS ?= single:libpd-0.56:: multi:libpd-0.56-multi:: \
    multi-asan:libpd-0.56-multi:address: multi-tsan:libpd-0.56-multi:thread: \
    arm64:libpd-0.56-arm64::cmake/aarch64-linux-gnu.cmake pd64:libpd-0.56-pd64::
.PHONY: test-embed libpd
libpd:
	@tools/libpd.sh "$(PD_SOURCES)" build/hosts
test-embed: libpd
	@if [ ! -f build/hosts/libpd-0.56/.built ]; then \
	    echo "SKIP: no libpd in build/hosts: the embedding tests need the Pd source (PD_SOURCES)"; \
	    exit 0; \
	fi; \
	status=0; \
	for f in $(EMBED_FLAVOURS); do \
	    name=$${f%%:*} rest=$${f#*:}; lib=$${rest%%:*} rest=$${rest#*:}; \
	    san=$${rest%%:*} chain=$${rest#*:}; \
	    multi=OFF; case $$name in multi*) multi=ON ;; esac; \
	    floatsize=32; case $$name in pd64*) floatsize=64 ;; esac; \
	    dir=build/embed/$$name; \
	    { cmake -S tests/embed -B $$dir -DLIBPD_DIR=$(CURDIR)/build/hosts/$$lib \
	        -DPDINSTANCE=$$multi -DVANTO_FLOATSIZE=$$floatsize -DEMBED_SANITIZE=$$san \
	        $${chain:+-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/$$chain} >/dev/null && \
	      cmake --build $$dir -j $(JOBS) && \
	      (cd $$dir && ctest -j $(JOBS) --output-on-failure); } || status=1; \
	done; \
	exit $$status
