#!/bin/sh
# make deken, run against given builds (nothing is built), into a scratch
# directory; then the package is checked. The presets given must be the
# ones make packs.
# usage: deken.sh <make program> <source dir> <version> <linux build tree>
#                 <preset>=<build tree>...
set -u
make=$1 src=$2 version=$3 linux=$4
shift 4
set -- "linux=$linux" "$@"
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
for arg; do
    if ! ls "${arg#*=}"/bin/tirovane~.* >/dev/null 2>&1; then
        echo "FAIL: no plug-in in ${arg#*=}: build it first (make plugin-${arg%%=*})"
        exit 1
    fi
done
# make as a user would call it, whatever make or ctest runs this, with
# each platform's plug-in taken from the tree given for it.
make_deken() {
    for arg; do
        set -- "$@" "DIST_TREE_${arg%%=*}=${arg#*=}"
        shift
    done
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" --no-print-directory -C "$src" deken \
        DEKEN_DIR="$tmp/out" DIST_DEKEN_BUILD= "$@"
}
if ! make_deken "$@" >"$tmp/make.log" 2>&1; then
    echo "FAIL: make deken:"
    cat "$tmp/make.log"
    exit 1
fi
# The package and nothing else: the staging folder is gone.
left=$(find "$tmp/out" -mindepth 1 -maxdepth 1)
dek=$(find "$tmp/out" -mindepth 1 -maxdepth 1 -type f -name '*.dek')
if [ -z "$dek" ] || [ "$left" != "$dek" ] || [ "$(echo "$left" | wc -l)" -ne 1 ]; then
    echo "FAIL: make deken left in its directory:"
    echo "$left"
    exit 1
fi
for arg; do
    set -- "$@" "$arg/bin"
    shift
done
sh "$here/check-deken.sh" "$dek" "$version" "$linux/bin" "$@"
