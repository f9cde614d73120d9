#!/bin/sh
# make install and make uninstall, run against this build (nothing is
# built): what lands where, that the plug-in is the build's without its
# debug information, that the README's pictures show, and that Pd finds
# and loads the object there.
# usage: install.sh <pd program> <make program> <source dir> <build tree>
set -u
pd=$1 make=$2 src=$3 tree=$4
dir=$tree/bin
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }
. "$here/../support/pd-batch.sh"
. "$here/shipped.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# make as a user would call it, whatever make or ctest runs this.
m() {
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" --no-print-directory -C "$src" \
        DIST_TREE_linux="$tree" DIST_INSTALL_BUILD= "$@" >"$tmp/make.log" 2>&1 ||
        { fail "make $*:"; cat "$tmp/make.log"; return 1; }
}
# The files of a tree, relative to it, sorted.
files() { (cd "$1" 2>/dev/null && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort; }
# The plug-in of this machine, by the extension its Pd tries first: the
# platform table's Linux row for this processor, with 32-bit samples.
ext=$(awk -v m="$(uname -m)" '/^[a-z]/ && $2 == "Linux" && $4 == 32 {
    n = split($3, p, "|"); for (i = 1; i <= n; i++) if (p[i] == m) print $5 }' \
    "$src/cmake/platforms.txt")
[ -n "$ext" ] || { echo "FAIL: no plug-in for a $(uname -m) machine"; exit 1; }
plugin=tirovane~.$ext
installed="LICENSE
README.md
doc/tirovane.png
tirovane~-help.pd
$plugin"
# The folder holds exactly these files, the same as the build's (the
# plug-in without its debug information) and the sources', the README's
# pictures where it shows them from, and the plug-in may be loaded.
check_folder() {
    lib=$1
    got=$(files "$lib" 2>/dev/null)
    [ "$got" = "$installed" ] || { fail "$lib holds:"; echo "$got"; return; }
    stripped_of "$lib/$plugin" "$dir/$plugin" || fail "$lib: plug-in $why"
    pictures_shown "$lib" "$src" || fail "$lib:$why"
    cmp -s "$lib/tirovane~-help.pd" "$dir/tirovane~-help.pd" || fail "$lib: help patch differs from the build's"
    cmp -s "$lib/README.md" "$src/README.md" || fail "$lib: README.md differs"
    cmp -s "$lib/LICENSE" "$src/LICENSE" || fail "$lib: LICENSE differs"
    [ -x "$lib/$plugin" ] || fail "$lib: plug-in not executable"
}
# Pd must print exactly the announcement: the object was created.
announces() {
    what=$1; shift
    # shellcheck disable=SC2086 # the options are words
    run_pd 60 "$what: Pd" "$pd" $pd_batch_options "$@"
    if [ "$rc" -ne 0 ] || [ "$(cat "$tmp/got")" != "$pd_announcement" ]; then
        fail "$what: Pd exited with $rc and printed:"
        cat "$tmp/got"
    fi
}

# A user's default, ~/.local/lib/pd/extra, is on Pd's own search path:
# Pd started with no -path finds it through [declare -path tirovane] and
# as [tirovane/tirovane~].
home=$tmp/home
mkdir -p "$home"
if m install DIST_UID=1000 HOME="$home"; then
    check_folder "$home/.local/lib/pd/extra/tirovane"
    [ "$(files "$home")" = "$(echo "$installed" | sed 's|^|.local/lib/pd/extra/tirovane/|')" ] ||
        fail "user install put files elsewhere too: $(files "$home")"
    HOME=$home announces "user install, declare -path" "$here/load.pd"
    HOME=$home announces "user install, folder/object" "$here/load-slash.pd"
fi

# Root's default, /usr/local/lib/pd-externals, below DESTDIR.
root=$tmp/root
if m install DIST_UID=0 DESTDIR="$root"; then
    lib=$root/usr/local/lib/pd-externals/tirovane
    check_folder "$lib"
    [ "$(files "$root")" = "$(echo "$installed" | sed 's|^|usr/local/lib/pd-externals/tirovane/|')" ] ||
        fail "DESTDIR install put files elsewhere too: $(files "$root")"
    announces "root install, -path to the folder" -path "$lib" "$here/load.pd"
    announces "root install, folder/object" -path "${lib%/tirovane}" "$here/load-slash.pd"
fi
# ... which is on Pd's own search path too: Pd looks there for a class it
# does not know, as it does in the user's folder.
printf '#N canvas 0 50 300 100 12;\n#X obj 10 10 tirovane-nowhere~;\n' >"$tmp/probe.pd"
# shellcheck disable=SC2086 # the options are words
HOME=$home timeout 60 "$pd" $pd_batch_options -verbose \
    -send "pd quit" "$tmp/probe.pd" >"$tmp/probe.log" 2>&1 </dev/null
for d in /usr/local/lib/pd-externals "$home/.local/lib/pd/extra"; do
    grep -qF "tried $d/tirovane-nowhere~" "$tmp/probe.log" || fail "Pd does not search $d"
done

# Without DIST_UID, the default follows who runs make.
if [ "$(id -u)" -eq 0 ]; then def=/usr/local/lib/pd-externals; else def=$HOME/.local/lib/pd/extra; fi
if m install DESTDIR="$tmp/real"; then
    check_folder "$tmp/real$def/tirovane"
fi

# PDLIBDIR chooses the folder; uninstall removes only its own files, and
# the folders when they were all they held.
if m install DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs; then
    lib=$tmp/other/opt/pd-libs/tirovane
    check_folder "$lib"
    echo keep >"$tmp/other/opt/pd-libs/neighbour.pd"
    m uninstall DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs
    [ -e "$lib" ] && fail "uninstall left $lib"
    [ -f "$tmp/other/opt/pd-libs/neighbour.pd" ] || fail "uninstall removed a neighbour of the folder"
    m install DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs
    echo mine >"$lib/mine.pd"
    m uninstall DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs
    [ "$(files "$lib" 2>/dev/null)" = mine.pd ] || fail "uninstall: $lib should hold only mine.pd: $(files "$lib")"
    [ -e "$lib/doc" ] && fail "uninstall left the folder $lib/doc"
fi

[ $status -eq 0 ] && echo "PASS: make install and make uninstall"
exit $status
