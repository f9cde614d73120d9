#!/bin/sh
# make install and make uninstall, run against this build (nothing is
# built): what lands where, that the plug-in is the build's without its
# debug information, that the users' README and its pictures are there,
# that what an earlier install left in tirovane/ goes, and that a bare
# [tirovane~] in a saved patch creates in a fresh Pd after make install,
# in each Linux x86-64 Pd of the tests.
# usage: install.sh <pd program> <make program> <source dir> <build tree>
set -u
pd=$1 make=$2 src=$3 tree=$4
dir=$tree/bin
here=$(cd "$(dirname "$0")" && pwd)
tools=$src/tools
status=0
fail() { echo "FAIL: $*"; status=1; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$here/../support/pd-batch.sh"
. "$here/shipped.sh"
. "$here/user-path.sh"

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
ext=$("$src/tools/host-ext.sh")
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
    cmp -s "$lib/README.md" "$src/README-user.md" || fail "$lib: README.md is not README-user.md"
    cmp -s "$lib/LICENSE" "$src/LICENSE" || fail "$lib: LICENSE differs"
    [ -x "$lib/$plugin" ] || fail "$lib: plug-in not executable"
}

# A user's default, ~/.local/lib/pd/extra, is Pd's own first folder: a
# fresh Pd started with no -path and no preferences creates a bare
# [tirovane~] there, and the folder/object form, and a patch made for the
# earlier folder ([declare -path tirovane], which is not there any more),
# in Debian's 0.53.1 (the machine's) and 0.55.2 and in Pd 0.52, 0.54 and
# 0.56. Debian's 0.55.2 runs with -nostdpath (tools/arm-pd), which
# -stdpath undoes.
hosts=${PD_HOSTS_DIR:-$src/build/hosts}
mkdir -p "$user_home"
if m install DIST_UID=1000 HOME="$user_home"; then
    lib=$user_linux/tirovane~
    check_folder "$lib"
    [ "$(files "$user_home")" = "$(echo "$installed" | sed 's|^|.local/lib/pd/extra/tirovane~/|')" ] ||
        fail "user install put files elsewhere too: $(files "$user_home")"
    set -- "Debian's Pd 0.53.1" "$pd"
    for v in 0.52 0.54 0.56; do
        if built "Pd $v" "$hosts/pd-$v-linux/bin/pd"; then
            set -- "$@" "Pd $v" "$hosts/pd-$v-linux/bin/pd"
        fi
    done
    set -- "$@" "Debian's Pd 0.55.2" "$tools/arm-pd amd64 $hosts/pd-0.55-amd64 -stdpath"
    while [ $# -gt 0 ]; do
        for patch in bare.pd load-slash.pd load.pd; do
            # shellcheck disable=SC2086 # the command's words
            HOME=$user_home finds "$1, user install, $patch" "$here/$patch" "$lib/$plugin" $2
        done
        shift 2
    done
fi

# Root's default, /usr/local/lib/pd-externals, below DESTDIR.
root=$tmp/root
if m install DIST_UID=0 DESTDIR="$root"; then
    lib=$root/usr/local/lib/pd-externals/tirovane~
    check_folder "$lib"
    [ "$(files "$root")" = "$(echo "$installed" | sed 's|^|usr/local/lib/pd-externals/tirovane~/|')" ] ||
        fail "DESTDIR install put files elsewhere too: $(files "$root")"
    # A folder given with -path is searched as Pd's own are.
    for patch in bare.pd load-slash.pd; do
        finds "root install, -path to its folder, $patch" "$here/$patch" "$lib/$plugin" \
            "$pd" -path "${lib%/tirovane~}"
    done
    finds "root install, -path to the folder itself" "$here/bare.pd" "$lib/$plugin" "$pd" -path "$lib"
fi
# ... which is on Pd's own search path too: Pd looks there for a class it
# does not know, in a folder of the class's name as well, as it does in
# the user's folder.
printf '#N canvas 0 50 300 100 12;\n#X obj 10 10 tirovane-nowhere~;\n' >"$tmp/probe.pd"
# shellcheck disable=SC2086 # the options are words
HOME=$user_home timeout 60 "$pd" $pd_batch_options -verbose \
    -send "pd quit" "$tmp/probe.pd" >"$tmp/probe.log" 2>&1 </dev/null
for d in /usr/local/lib/pd-externals "$user_linux"; do
    grep -qF "tried $d/tirovane-nowhere~/tirovane-nowhere~.$ext" "$tmp/probe.log" ||
        fail "Pd does not search $d for tirovane-nowhere~/tirovane-nowhere~.$ext"
done

# Without DIST_UID, the default follows who runs make.
if [ "$(id -u)" -eq 0 ]; then def=/usr/local/lib/pd-externals; else def=$HOME/.local/lib/pd/extra; fi
if m install DESTDIR="$tmp/real"; then
    check_folder "$tmp/real$def/tirovane~"
fi

# PDLIBDIR chooses the folder; uninstall removes only its own files, and
# the folders when they were all they held.
other=$tmp/other/opt/pd-libs
if m install DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs; then
    lib=$other/tirovane~
    check_folder "$lib"
    echo keep >"$other/neighbour.pd"
    m uninstall DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs
    [ -e "$lib" ] && fail "uninstall left $lib"
    [ -f "$other/neighbour.pd" ] || fail "uninstall removed a neighbour of the folder"
    m install DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs
    echo mine >"$lib/mine.pd"
    m uninstall DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs
    [ "$(files "$lib" 2>/dev/null)" = mine.pd ] || fail "uninstall: $lib should hold only mine.pd: $(files "$lib")"
    [ -e "$lib/doc" ] && fail "uninstall left the folder $lib/doc"
    rm -rf "$lib"
fi

# The folder of earlier installs, tirovane/, holding what they put there
# (the same files): install and uninstall take those away, and the folder
# when it held nothing else, but no file of the user's; install leaves the
# new folder whole, uninstall takes it too.
old=$other/tirovane
while read -r target extra left; do
    [ "$extra" = - ] && extra=
    [ "$left" = - ] && left=
    if [ "$target" = uninstall ]; then m install DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs || continue; fi
    rm -rf "$old"
    mkdir -p "$old/doc" || { fail "cannot make $old"; continue; }
    for f in $installed $extra; do
        echo "earlier $f" >"$old/$f"
    done
    m "$target" DESTDIR="$tmp/other" PDLIBDIR=/opt/pd-libs || continue
    grep -qxF "$target: removing $old" "$tmp/make.log" || fail "make $target does not say it removes $old"
    if [ -z "$left" ]; then
        [ -e "$old" ] && fail "make $target left $old: $(files "$old")"
    else
        [ "$(files "$old")" = "$left" ] || fail "make $target: $old should hold only $left: $(files "$old")"
        grep -qF "$target: kept $old," "$tmp/make.log" || fail "make $target does not say it kept $old"
    fi
    if [ "$target" = install ]; then
        check_folder "$other/tirovane~"
    elif [ -e "$other/tirovane~" ]; then
        fail "make uninstall left $other/tirovane~"
    fi
    [ -f "$other/neighbour.pd" ] || fail "make $target removed a neighbour of the folders"
done <<EOF
install - -
install mine.pd mine.pd
uninstall - -
uninstall mine.pd mine.pd
EOF

[ $status -eq 0 ] && echo "PASS: make install and make uninstall"
exit $status
