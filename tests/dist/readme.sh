#!/bin/sh
# The README's commands that open a patch in Pd (the indented lines
# "pd -path <folder> <patch>"), run as given from the top of the sources
# right after make demo: each must name the folder that make demo builds
# and open its patch with every box created. Pd runs them in batch mode
# and quits once the patch is open.
# usage: readme.sh <pd program> <source dir> <folder make demo builds>
set -u
pd=$1 src=$2 built=$3
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$here/../support/pd-batch.sh"

sed -n 's/^    pd \(-path .*\)$/\1/p' "$src/README.md" >"$tmp/commands"
[ "$(wc -l <"$tmp/commands")" -ge 2 ] ||
    { echo "FAIL: README.md has no command that opens the demo and the help patch"; exit 1; }
cd "$src" || exit 1
while read -r option folder patch more; do
    what="pd $option $folder $patch"
    if [ "$option" != -path ] || [ -z "$patch" ] || [ -n "$more" ]; then
        fail "README.md: \"$what${more:+ $more}\" is not of the form pd -path <folder> <patch>"
        continue
    fi
    [ "$folder" = "$built" ] || fail "README.md: \"$what\" names $folder; make demo builds $built"
    [ -f "$patch" ] || fail "README.md: \"$what\": there is no $patch"
    # shellcheck disable=SC2086 # the options are words
    run_pd 60 "$what" "$pd" $pd_batch_options -path "$folder" -send "pd quit" "$patch"
    if grep -q "couldn't create" "$tmp/got"; then
        fail "\"$what\" opens a box that couldn't create:"
        cat "$tmp/got"
    elif [ "$(grep -cxF "$pd_announcement" "$tmp/got")" -ne 1 ]; then
        fail "\"$what\" did not load the object:"
        cat "$tmp/got"
    fi
done <"$tmp/commands"
[ $status -eq 0 ] && echo "PASS: the README's commands after make demo"
exit $status
