#!/bin/sh
# Checks that a vex build (a source compiled once more with AVX2, its
# code in a namespace of its own) defines no code or data that other
# objects may define too: a linker that met an inline function's copy
# here and in a plain object could keep the AVX2 one for everyone, and a
# processor without AVX2 would then fault in the plain path. Its only
# outside names are its entries, <entries> of them, and their table, in
# <namespace>.
# With OBJDUMP set (the Windows builds), also that no 32-byte register is
# moved to or from the stack by an aligned move: mingw's stack is aligned
# to 16 bytes only.
# usage: check-vex-alone.sh <nm> <namespace> <entries> <object file>...
set -u
nm=$1 ns=$2 want=$3
shift 3
status=0
for obj in "$@"; do
    out=$("$nm" -C "$obj") || {
        echo "FAIL: $nm failed on $obj"
        exit 1
    }
    # Defined symbols other objects can see or share: upper-case types
    # but N (debugging entries),
    # weak (W, V), unique (u) and indirect (i) ones. The DW.ref pointer to
    # the C++ unwinder's personality routine, which an instrumented build
    # may emit, is the same word in every object and no code.
    shared=$(printf '%s\n' "$out" | awk 'NF >= 3 && $2 ~ /^[A-MO-TV-Zuvwi]$/' |
        grep -v -e " $ns::" -e ' V DW\.ref\.__gxx_personality_v0$' || true)
    if [ -n "$shared" ]; then
        echo "FAIL: $obj defines names outside $ns:
$shared"
        status=1
    fi
    entries=$(printf '%s\n' "$out" | grep -c " T $ns::" || true)
    if [ "$entries" -ne "$want" ]; then
        echo "FAIL: $obj has $entries entries in $ns, not $want"
        status=1
    fi
    if [ -n "${OBJDUMP:-}" ]; then
        code=$("$OBJDUMP" -d --no-show-raw-insn "$obj") || {
            echo "FAIL: $OBJDUMP failed on $obj"
            exit 1
        }
        aligned=$(printf '%s\n' "$code" |
            grep -E 'vmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq)[[:space:]].*%ymm.*\(%r[sb]p\)|vmov(aps|apd|dqa|dqa32|dqa64)[[:space:]].*\(%r[sb]p\).*%ymm' ||
            true)
        if [ -n "$aligned" ]; then
            echo "FAIL: $obj moves 32 bytes aligned on the stack:
$aligned"
            status=1
        fi
    fi
done
[ $status -eq 0 ] && echo "PASS: the vex code of $ns shares nothing with the rest"
exit $status
