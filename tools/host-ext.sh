#!/bin/sh
# Prints the extension of this machine's plug-in, the one its Pd tries
# first: the platform table's Linux row for this processor, with Pd's
# usual 32-bit samples (what make install builds and installs).
# usage: host-ext.sh [platform table]
set -eu
table=${1:-$(dirname "$0")/../cmake/platforms.txt}
awk -v m="$(uname -m)" '/^[a-z]/ && $2 == "Linux" && $4 == 32 {
    n = split($3, p, "|"); for (i = 1; i <= n; i++) if (p[i] == m) print $5 }' "$table"
