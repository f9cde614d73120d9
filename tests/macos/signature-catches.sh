#!/bin/sh
# The signature checker fails a slice with one bit of its code changed,
# one in each of the first and the last page it hashes, and passes the
# slice itself.
# usage: signature-catches.sh <python> <check-signature.py> <arm64 slice>
set -u
python=$1 checker=$2 slice=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
"$python" "$checker" "$slice" >/dev/null || { echo "FAIL: $slice itself fails"; status=1; }
# The signature's own offset bounds the hashed bytes.
limit=$("${OTOOL:-llvm-otool-14}" -l "$slice" | awk '/cmd LC_CODE_SIGNATURE/ { s = 1 } s && $1 == "dataoff" { print $2; exit }')
[ -n "$limit" ] || { echo "FAIL: no signature in $slice"; exit 1; }
for at in 100 $((limit - 1)); do
    "$python" - "$slice" "$tmp/changed" "$at" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[3])] ^= 1
open(sys.argv[2], "wb").write(data)
PY
    if "$python" "$checker" "$tmp/changed" >"$tmp/out"; then
        echo "FAIL: a bit changed at byte $at passes:"
        cat "$tmp/out"
        status=1
    else
        echo "ok: byte $at: $(cat "$tmp/out")"
    fi
done
[ $status -eq 0 ] && echo "PASS: the checker catches changed code"
exit $status
