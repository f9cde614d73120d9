#!/bin/sh
# Checks the universal macOS plug-in as dyld and macOS would read it,
# slice by slice: a bundle for the oldest macOS of its processor; linked
# to libSystem and libc++ and nothing else; exporting the class setup;
# every name it takes bound two-level to one of the two libraries, but
# Pd's functions (cmake/pd.def) and only those, which dyld looks up in
# the host; no weak definition that dyld would merge with another
# image's by flat lookup; no fused multiply-add in the code, which would
# change output bits.
# usage: check-structure.sh <pd.def> <universal file>
# The LLVM tools are named by OTOOL, OBJDUMP, NM and LIPO, the compiler
# by CLANG.
set -u
def=$1 fat=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
[ -f "$fat" ] || { echo "FAIL: no $fat"; exit 1; }

# Fused multiply-adds in a disassembly: x86's VEX forms (vfmadd231ss,
# vfnmsub...) and arm64's scalar and vector ones.
fused_pattern() {
    tab=$(printf '\t')
    if [ "$1" = x86_64 ]; then
        echo "$tab"'v?f(n)?m(add|sub|addsub|subadd)[0-9]'
    else
        echo "$tab"'(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)[ .'"$tab"']'
    fi
}
fused() { grep -cE "$(fused_pattern "$1")" "$2"; }
# The pattern finds what it looks for: a * b + c, contracted by the
# compiler of the slices (CLANG) where it is given.
if [ -n "${CLANG:-}" ]; then
    printf 'float f(float a, float b, float c) { return a * b + c; }\n' >"$tmp/fma.c"
    for target in x86_64-apple-macos10.9 arm64-apple-macos11; do
        arch=${target%%-*}
        fma=
        [ "$arch" = x86_64 ] && fma=-mfma
        # shellcheck disable=SC2086 # one word or none
        if ! "$CLANG" --target="$target" -O2 -ffp-contract=fast $fma -c "$tmp/fma.c" -o "$tmp/fma.o" ||
            ! $OBJDUMP -d --no-show-raw-insn "$tmp/fma.o" >"$tmp/fma.s"; then
            fail "$arch: cannot build the contracted a * b + c"
        elif [ "$(fused "$arch" "$tmp/fma.s")" -ne 1 ]; then
            fail "$arch: the pattern misses the fused multiply-add of a * b + c"
        else
            echo "ok: $arch: the pattern finds the fused multiply-add of a * b + c"
        fi
    done
fi

archs=$($LIPO -archs "$fat" | xargs) || { echo "FAIL: $fat is no universal file"; exit 1; }
[ "$archs" = "x86_64 arm64" ] || fail "$fat holds \"$archs\", not x86_64 and arm64"

sed -n 's/^    \([a-z_][a-z_0-9]*\).*/_\1/p' "$def" | LC_ALL=C sort >"$tmp/pd"
[ -s "$tmp/pd" ] || { echo "FAIL: no names in $def"; exit 1; }

for arch in x86_64 arm64; do
    f=$tmp/$arch
    $LIPO -thin "$arch" "$fat" -output "$f" || { fail "no $arch slice"; continue; }
    header=$($OTOOL -hv "$f" | tail -n 1)
    case $header in
    *" BUNDLE "*) ;;
    *) fail "$arch: not a bundle: $header" ;;
    esac
    case $header in
    *WEAK_DEFINES* | *BINDS_TO_WEAK*) fail "$arch: weak definitions or binds: $header" ;;
    esac
    case $header in
    *TWOLEVEL*) ;;
    *) fail "$arch: not two-level: $header" ;;
    esac

    # The oldest macOS: 10.9 on x86_64 (an LC_VERSION_MIN_MACOSX), 11.0
    # on arm64 (an LC_BUILD_VERSION, the first macOS there).
    $OTOOL -l "$f" >"$tmp/commands"
    if [ "$arch" = x86_64 ]; then
        min=$(awk '/cmd LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }' "$tmp/commands")
        want=10.9
    else
        min=$(awk '/cmd LC_BUILD_VERSION/ { v = 1 } v && $1 == "platform" && $2 != "macos" { print "platform " $2; exit }
            v && $1 == "minos" { print $2; exit }' "$tmp/commands")
        want=11.0
    fi
    [ "$min" = "$want" ] || fail "$arch: for macOS \"$min\", not $want"

    libs=$($OTOOL -L "$f" | tail -n +2 | awk '{ print $1 }' | LC_ALL=C sort | tr '\n' ' ')
    [ "$libs" = "/usr/lib/libSystem.B.dylib /usr/lib/libc++.1.dylib " ] ||
        fail "$arch: links $libs"

    $OBJDUMP --macho --exports-trie "$f" | grep -q ' _tirovane_tilde_setup$' ||
        fail "$arch: does not export _tirovane_tilde_setup"

    # Every bind, with the library it names (or flat-namespace).
    $OBJDUMP --macho --bind --lazy-bind --weak-bind "$f" >"$tmp/binds"
    awk '$1 ~ /^__/ && NF >= 5 { print $(NF-1), $NF }' "$tmp/binds" | LC_ALL=C sort -u >"$tmp/bound"
    [ -s "$tmp/bound" ] || fail "$arch: no binds read"
    awk '$1 != "libSystem" && $1 != "libc++" && $1 != "flat-namespace"' "$tmp/bound" >"$tmp/other"
    [ -s "$tmp/other" ] && fail "$arch: bound to other libraries: $(tr '\n' ' ' <"$tmp/other")"
    awk '$1 == "flat-namespace" { print $2 }' "$tmp/bound" | LC_ALL=C sort -u >"$tmp/flat"
    if ! cmp -s "$tmp/flat" "$tmp/pd"; then
        fail "$arch: the names dyld looks up in the host are not Pd's of $def:"
        diff "$tmp/pd" "$tmp/flat" | sed -n 's/^> /  not Pd'\''s: /p; s/^< /  not looked up: /p'
    fi
    sed -n '/^Weak bind table:/,/^$/p' "$tmp/binds" | awk '$1 ~ /^__/' >"$tmp/weak"
    [ -s "$tmp/weak" ] && fail "$arch: weak binds: $(awk '{ print $NF }' "$tmp/weak" | tr '\n' ' ')"
    # The undefined names are those bound above, none left to chance.
    $NM -u "$f" | LC_ALL=C sort -u >"$tmp/undefined"
    awk '{ print $2 }' "$tmp/bound" | LC_ALL=C sort -u | comm -23 "$tmp/undefined" - >"$tmp/unbound"
    [ -s "$tmp/unbound" ] && fail "$arch: undefined but not bound: $(tr '\n' ' ' <"$tmp/unbound")"

    $OBJDUMP -d --no-show-raw-insn "$f" >"$tmp/code"
    [ "$(grep -cE '^ +[0-9a-f]+:' "$tmp/code")" -gt 1000 ] || fail "$arch: no code disassembled"
    n=$(fused "$arch" "$tmp/code")
    if [ "$n" -eq 0 ]; then
        echo "ok: $arch: no fused multiply-add"
    else
        fail "$arch: $n fused multiply-adds:"
        grep -E "$(fused_pattern "$arch")" "$tmp/code" | head -n 5
    fi
done
[ $status -eq 0 ] && echo "PASS: $fat"
exit $status
