#!/bin/sh
# Checks a deken package: its name, the exact file list of the archive,
# the meta file, the plug-ins (that they are the builds' without debug
# information), the README's pictures, and that Pd loads the object from
# the unpacked folder.
# usage: check-deken.sh <.dek file> <version> <dir of help patch and meta file>
#                       <preset>=<plug-in dir>...
# The presets are the platforms the package must hold, no more, no less.
set -u
dek=$1 version=$2 helpdir=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
tools=$src/tools
status=0
fail() { echo "FAIL: $*"; status=1; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
. "$here/../support/pd-batch.sh"
. "$here/shipped.sh"
. "$here/user-path.sh"

# Each preset's file extension, deken platform, and what file(1) says of
# its plug-in first. This is a copy of cmake/platforms.txt, kept here on
# purpose: the build and make read the table, and this test would not see
# a row dropped or changed there if it read it too. Below, the two must
# agree, so a new platform is added in both.
platform() {
    case $1 in
    linux) ext=l_amd64 deken=Linux-amd64-32 kind='ELF 64-bit LSB shared object, x86-64' ;;
    linux-arm64) ext=l_arm64 deken=Linux-arm64-32 kind='ELF 64-bit LSB shared object, ARM aarch64' ;;
    linux-armhf) ext=l_arm deken=Linux-armv7-32 kind='ELF 32-bit LSB shared object, ARM, EABI5' ;;
    windows-i686) ext=m_i386 deken=Windows-i386-32 kind='PE32 executable (DLL) (console) Intel 80386' ;;
    windows-x64) ext=m_amd64 deken=Windows-amd64-32 kind='PE32+ executable (DLL) (console) x86-64' ;;
    linux-pd64) ext=linux-amd64-64.so deken=Linux-amd64-64 kind='ELF 64-bit LSB shared object, x86-64' ;;
    windows-x64-pd64) ext=windows-amd64-64.dll deken=Windows-amd64-64 kind='PE32+ executable (DLL) (console) x86-64' ;;
    macos) ext=d_fat deken=Darwin-amd64-32,Darwin-arm64-32 kind='Mach-O universal binary with 2 architectures' ;;
    *) ext= ;;
    esac
}
rows=0
while read -r preset _ _ _ text deken_name signature; do
    case $preset in [a-z]*) ;; *) continue ;; esac
    rows=$((rows + 1))
    platform "$preset"
    [ "$ext $deken $kind" = "$text $deken_name $signature" ] ||
        fail "cmake/platforms.txt says $preset is $text $deken_name \"$signature\"; this test: ${ext:-nothing} $deken \"$kind\""
done <"$src/cmake/platforms.txt"
[ $rows -eq 8 ] || fail "cmake/platforms.txt has $rows rows, this test knows 8"
[ $# -gt 0 ] || { echo "FAIL: no platform given"; exit 1; }
names="" files="tirovane~/
tirovane~/LICENSE
tirovane~/README.md
tirovane~/doc/
tirovane~/doc/tirovane.png
tirovane~/tirovane~-meta.pd
tirovane~/tirovane~-help.pd"
for arg in "$@"; do
    platform "${arg%%=*}"
    [ -n "$ext" ] || { echo "FAIL: unknown preset ${arg%%=*}"; exit 1; }
    names="$names$(echo "$deken" | tr , '\n')
" files="$files
tirovane~/tirovane~.$ext"
done
name="tirovane~[v$version]$(printf '%s' "$names" | LC_ALL=C sort | sed 's/.*/(&)/' | tr -d '\n').dek"
[ "$(basename "$dek")" = "$name" ] || fail "package named $(basename "$dek"), not $name"
# Deken names a package by its file name up to the first [ or (, and when
# it installs a newer one it first removes the folder of that name.
package=$(basename "$dek" | sed 's/[[(].*//')
[ -f "$dek" ] || { echo "FAIL: no $dek"; exit 1; }
dek=$(cd "$(dirname "$dek")" && pwd)/$(basename "$dek")
unzip -tq "$dek" >/dev/null 2>&1 || { echo "FAIL: $dek is no sound zip archive"; exit 1; }

expected=$(printf '%s\n' "$files" | LC_ALL=C sort)
got=$(unzip -Z1 "$dek" | LC_ALL=C sort)
[ "$(printf '%s\n' "$got" | sed 's|/.*||' | uniq)" = "$package" ] ||
    fail "the package $package holds folders of other names: $(printf '%s\n' "$got" | sed 's|/.*||' | uniq | tr '\n' ' ')"
if [ "$got" != "$expected" ]; then
    fail "the archive holds other files than expected:"
    printf '%s\n' "$expected" >"$tmp/expected"
    printf '%s\n' "$got" | diff -u --label expected --label archive "$tmp/expected" -
fi

mkdir "$tmp/x"
(cd "$tmp/x" && unzip -q "$dek") || { echo "FAIL: cannot unpack $dek"; exit 1; }
lib=$tmp/x/tirovane~

# The meta file in the usual form: a canvas line, then one text line each.
meta=$lib/tirovane~-meta.pd
if [ -f "$meta" ]; then
    head -n 1 "$meta" | grep -q '^#N canvas [0-9 ]*;$' || fail "meta file does not open with a canvas line"
    tail -n +2 "$meta" | grep -qv '^#X text [0-9]* [0-9]* [A-Z_]* .*;$' && fail "meta file has lines other than texts"
    for key in "NAME tirovane~" "VERSION $version" "LICENSE BSD-3-Clause"; do
        grep -q "^#X text [0-9]* [0-9]* $key;$" "$meta" || fail "meta file has no \"$key\""
    done
    grep -q '^#X text [0-9]* [0-9]* DESCRIPTION .' "$meta" || fail "meta file has no DESCRIPTION"
    grep -q '^#X text [0-9]* [0-9]* AUTHOR .' "$meta" || fail "meta file has no AUTHOR"
fi
help=$lib/tirovane~-help.pd
[ -f "$help" ] && ! grep -q "updated for tirovane~ $version" "$help" && fail "help patch is not for $version"
[ -f "$help" ] && grep -q "@[A-Z_]*@" "$help" && fail "help patch holds an unfilled placeholder"
cmp -s "$lib/README.md" "$src/README-user.md" || fail "README.md is not the sources' README-user.md"
cmp -s "$lib/LICENSE" "$src/LICENSE" || fail "LICENSE differs from the sources'"
pictures_shown "$lib" "$src" || fail "the package:$why"

# Each plug-in for its platform, the build's own without its debug
# information, and named in the README's list of platforms.
for arg in "$@"; do
    platform "${arg%%=*}"
    f=tirovane~.$ext
    grep -q "^| .* | \`$f\` |$" "$lib/README.md" || fail "README.md does not list $f among the platforms"
    case $(file -b "$lib/$f") in
    "$kind"*) ;;
    *) fail "$f is $(file -b "$lib/$f")" ;;
    esac
    stripped_of "$lib/$f" "${arg#*=}/$f" || fail "$f: $why"
done
for f in tirovane~-help.pd tirovane~-meta.pd; do
    cmp -s "$lib/$f" "$helpdir/$f" || fail "$f differs from $helpdir/$f"
done

# Unpacked as deken does into a folder that Pd searches by itself (its
# first folder for a user's externals, user-path.sh), a bare [tirovane~]
# in a saved patch creates in a fresh Pd, and so does the folder/object
# form; unpacked into libs/ beside a patch, [declare -path libs] finds it.
# That in every Pd the package is for, each picking the file of its own
# platform among the others by its extension: Debian's amd64 Pd here, and
# Debian's ARM Pds under qemu from their private roots (make
# pd-root-arm64, pd-root-armhf) for the ARM files the package holds; and
# the Pds of make pd-hosts: Debian's 0.55.2, and Pd 0.52, 0.54, 0.56 and
# Pd64 built from the archives in PD_SOURCES (without which they are left
# out, except under CI=true).
# Debian's Pds run with -nostdpath (tools/arm-pd), which -stdpath undoes
# for the user's folder; the others are run as a user starts them.
hosts=${PD_HOSTS_DIR:-$src/build/hosts}
mkdir -p "$tmp/x/libs" "$user_linux" || exit 1
cp "$here/declare-libs.pd" "$tmp/x/" || exit 1
(cd "$tmp/x/libs" && unzip -q "$dek") || { echo "FAIL: cannot unpack $dek into libs/"; exit 1; }
(cd "$user_linux" && unzip -q "$dek") || { echo "FAIL: cannot unpack $dek into $user_linux"; exit 1; }
# in_pd <what> <user folder> <libs/> <command...>: the three patches in
# the Pd that the command starts, which must load the plug-in with the
# extension $ext; the folders are written as that Pd writes them.
in_pd() {
    in_what=$1 in_user=$2 in_libs=$3
    shift 3
    HOME=$user_home finds "$in_what, in its own path" "$here/bare.pd" "$in_user/tirovane~/tirovane~.$ext" "$@"
    HOME=$user_home finds "$in_what, [tirovane~/tirovane~]" "$here/load-slash.pd" "$in_user/tirovane~/tirovane~.$ext" "$@"
    HOME=$user_home finds "$in_what, [declare -path libs]" "$tmp/x/declare-libs.pd" "$in_libs/tirovane~/tirovane~.$ext" "$@"
}
arm="$src/tools/arm-pd"
for arg in "$@"; do
    platform "${arg%%=*}"
    case ${arg%%=*} in
    linux)
        in_pd "Pd" "$user_linux" "$tmp/x/libs" "${PD:-pd}"
        in_pd "Debian's Pd 0.55.2" "$user_linux" "$tmp/x/libs" "$arm" amd64 "$hosts/pd-0.55-amd64" -stdpath
        for v in 0.52 0.54 0.56; do
            built "Pd $v" "$hosts/pd-$v-linux/bin/pd" &&
                in_pd "Pd $v" "$user_linux" "$tmp/x/libs" "$hosts/pd-$v-linux/bin/pd"
        done
        continue ;;
    linux-pd64)
        built "Pd64" "$hosts/pd64-0.56-linux/bin/pd64" &&
            in_pd "Pd64" "$user_linux" "$tmp/x/libs" "$hosts/pd64-0.56-linux/bin/pd64"
        continue ;;
    windows-i686) win=pd-0.56-windows-i386/bin/pd.com bits= ;;
    windows-x64) win="pd-0.54-windows-amd64/bin/pd.com pd-0.56-windows-amd64/bin/pd.com" bits=--win64 ;;
    windows-x64-pd64) win=pd64-0.56-windows-amd64/bin/pd64.com bits=--win64 ;;
    macos)
        # No macOS Pd runs here: its loader's order of names, as Pd 0.56's
        # s_loader.c builds it on macOS (deken names of the processor,
        # then of a universal file, then the older names), must reach the
        # universal file before any other of the folder's.
        for cpu in amd64 arm64; do
            first=
            for e in darwin-$cpu-32.so darwin-$cpu-0.so darwin-fat-32.so darwin-fat-0.so \
                d_$cpu d_fat pd_darwin; do
                [ -e "$lib/tirovane~.$e" ] && { first=tirovane~.$e; break; }
            done
            [ "$first" = "tirovane~.d_fat" ] || fail "Pd for macOS on $cpu would load ${first:-nothing}"
        done
        continue ;;
    linux-arm64) arch=arm64 win= ;;
    linux-armhf) arch=armhf win= ;;
    *) continue ;;
    esac
    if [ -n "$win" ]; then
        for w in $win; do
            built "${w%%/*}" "$hosts/$w" || continue
            # shellcheck disable=SC2086 # one word or none
            wine_user_folder $bits || continue
            if (cd "$user_unix" && unzip -q "$dek"); then
                # shellcheck disable=SC2086 # one word or none
                in_pd "${w%%/*} under wine" "$user_win" "Z:$tmp/x/libs" \
                    "$src/tools/wine-pd" $bits "$hosts/${w%%/*}"
            else
                fail "cannot unpack $dek into $user_unix"
            fi
            wine_user_done
        done
        continue
    fi
    root=${PD_ROOT_DIR:-$src/build}/pd-root-$arch
    if [ ! -x "$root/usr/lib/puredata/bin/pd" ]; then
        fail "no $arch Pd in $root (make pd-root-$arch)"
        continue
    fi
    in_pd "Debian's $arch Pd" "$user_linux" "$tmp/x/libs" "$arm" "$arch" "$root" -stdpath
    in_pd "Debian's $arch Pd 0.55.2" "$user_linux" "$tmp/x/libs" "$arm" "$arch" "$hosts/pd-0.55-$arch" -stdpath
done
[ $status -eq 0 ] && echo "PASS: $dek"
exit $status
