# Source form.
#   make format        clang-format (14, the root .clang-format) applied to
#                      every C and C++ file in place; shell scripts have no
#                      fixer
#   make format-check  the same files checked, not changed, and shellcheck
#                      over every shell script (in make check)
CLANG_FORMAT ?= clang-format-14
SHELLCHECK ?= shellcheck
CHECKS += format-check

# The sources, not the build trees; found when the recipe runs, so that
# new files count.
FORMAT_FIND = find . \( -path ./build -o -path ./.git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) -print
# Every *.sh, and the scripts of tools/ and .ci/ by their first line.
SCRIPTS_FIND = { find . \( -path ./build -o -path ./.git \) -prune -o -type f -name '*.sh' -print; \
    for f in tools/* .ci/*; do head -n 1 "$$f" 2>/dev/null | grep -q '^\#!.*sh' && echo "./$$f"; done; } | \
    LC_ALL=C sort -u

.PHONY: format format-check

format:
	@$(FORMAT_FIND) | LC_ALL=C sort | xargs -r $(CLANG_FORMAT) -i --style=file

# Both checks run; either fails the step. A script with no first line
# naming its shell is sourced by others: checked as sh, and the variables
# it sets for them or takes from them are theirs (SC2034, SC2154).
format-check:
	@status=0; \
	out=$$($(FORMAT_FIND) | LC_ALL=C sort | xargs -r $(CLANG_FORMAT) --dry-run -Werror --style=file 2>&1) || status=1; \
	bad=$$(echo "$$out" | sed -n 's|^\./\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*|\1|p' | sort -u); \
	if [ -n "$$bad" ]; then \
	    echo "format-check: $$(echo "$$bad" | wc -l) files not as clang-format has them (make format):"; \
	    echo "$$bad" | sed 's/^/  /'; \
	elif [ $$status -ne 0 ]; then \
	    echo "format-check: $(CLANG_FORMAT) failed:"; echo "$$out"; \
	fi; \
	for f in $$($(SCRIPTS_FIND)); do \
	    if head -n 1 "$$f" | grep -q '^#!'; then \
	        $(SHELLCHECK) -x -P SCRIPTDIR "$$f" || status=1; \
	    else \
	        $(SHELLCHECK) -x -P SCRIPTDIR -s sh -e SC2034,SC2154 "$$f" || status=1; \
	    fi; \
	done; \
	[ $$status -eq 0 ] && echo "format-check: clean"; exit $$status
