#!/bin/sh
# Writes the corpus of seeds in tests/fuzz/corpus from the byte listings below
# (hex, front to back, as tests/fuzz/input.h reads them). The comments name
# the operations of each target's reader; rerun after changing a listing.
# corpus/layer_tirovane/period-underflow is not from here: an input the
# fuzzer found (see LAYER_FUZZ_STRICT in layer_fuzz.cpp), kept as found.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

seed() { # <target> <name> <hex bytes...>
    dir="$here/corpus/$1" name=$2
    shift 2
    mkdir -p "$dir"
    : >"$dir/$name"
    for b in "$@"; do
        # shellcheck disable=SC2059
        printf "\\$(printf '%03o' "0x$b")" >>"$dir/$name"
    done
}

layer() { # the same inputs for both bindings
    seed layer_tirovane "$@"
    seed layer_vtest "$@"
}

# Layer ops (first byte % 9): 0/1 create <box> <argc> <atoms>, 2 destroy
# <box>, 3 chain <block size> <rate kind> <rate> <alias>, 4 dsp off, 5/6
# blocks <ticks-1> then per box and input a fill, 7 message <box> <kind>
# <selector> <argc> <atoms>, 8 fault <index> <layout> (vtest~; else a
# message).

# A fade off, a chain of 4096-sample blocks in the middle of it, a fade on,
# then 8192-sample blocks at 192001 Hz.
layer fade-rebuild \
    00 00 00 \
    03 08 01 00 00 \
    05 00 01 04 01 00 \
    07 00 01 00 01 00 01 00 \
    05 03 00 00 00 00 00 00 00 00 \
    03 0f 01 00 00 \
    05 01 00 00 00 00 \
    07 00 01 00 01 00 01 02 \
    05 03 00 00 00 00 00 00 00 00 \
    03 11 01 09 00 \
    05 01 00 00 00 00

# Creation arguments: 48000 "a/b"; NaN "%s%n%x"; -0 inf 1e10 (default
# typed) "/%a"; then a host rate of 0, a listing, a deletion and a chain of
# one-sample blocks at -44100 Hz.
layer arguments \
    00 00 02 00 01 09 01 01 03 \
    00 01 02 00 01 19 01 01 05 \
    00 02 04 00 01 01 00 01 1b 02 01 0f 01 00 03 02 03 00 \
    03 08 01 02 00 \
    05 00 01 04 01 00 01 04 01 00 01 04 01 00 \
    07 00 01 01 00 \
    02 01 \
    03 00 01 04 01 \
    05 00 01 04 01 00 01 04 01 00

# Signals of NaN, infinities and denormals; the empty selector, a symbol
# for a control, "active" with two numbers, a selector of "/%s".
layer odd-signals \
    00 00 00 \
    03 08 01 00 01 \
    05 00 02 03 00 00 c0 7f 00 00 80 7f 00 00 80 ff 01 00 00 00 02 00 00 00 40 00 \
    07 00 01 02 01 00 01 00 \
    07 00 01 03 01 01 01 00 \
    07 00 01 00 02 00 01 19 00 01 1b \
    07 00 00 03 02 03 04 00 \
    05 00 00 00

# Allocation failures (vtest~): at creation, with the second control
# layout, then at the chain; then "active 0" and blocks.
layer faults \
    08 03 00 \
    00 00 00 \
    08 05 01 \
    00 01 00 \
    08 01 00 \
    03 08 01 01 00 \
    05 01 01 04 01 00 01 04 01 00 \
    07 01 01 00 01 00 01 00 \
    05 01 00 00 00 00 00 00 00 00

# Option helpers: <key> <count> then per element (1 in 3 the key itself)
# <kind> <word or text>, then the default as 4 bytes. Kinds: 0 a word, 1
# text of the alphabet, 2 raw text.
seed opts value-after-key 00 00 03 01 02 02 78 79 00 01 01 03 0b 0b 04 2a 00 00 00
seed opts key-last 00 02 02 01 00 03 00 07 00 00 00
seed opts saturation 00 02 04 00 01 00 0f 00 01 00 0e 01 00 10 00 ff ff ff 7f
seed opts absent 01 02 00 01 03 01 00 04 01 00 0a 05 00 00 00

# The processor's double entry: <rate> then per block <count % 70> <modes>
# <how: % 5 == 0 the float entry; / 5 % 3 the output on freq (1) or reset
# (2)>, then groups: <freq sample> <reset: 1 zero, else 0 and a sample>
# <run length - 1>. A sample: 0 eight raw bytes, 1 four (a float), 2/3 an
# index into the reader's values (2 441 Hz, 7-9 next to -1, 10-14 in the
# flushes' range). Modes: flush setting * 4 + rounding (12: both flushes
# on x86).
seed processor_wide steady \
    00 \
    40 00 01 02 02 01 0f 02 02 01 0f 02 02 01 0f 02 02 01 0f \
    40 0c 01 02 02 01 0f 02 02 01 0f 02 02 01 0f 02 02 01 0f
seed processor_wide tiny-after-zero \
    00 \
    20 0c 06 02 00 01 07 02 0a 01 07 02 0c 01 07 02 0e 01 07 \
    10 0d 00 02 0d 01 07 02 0b 01 07
seed processor_wide next-to-minus-one \
    00 \
    18 04 0b 02 02 00 02 07 03 02 02 00 02 08 03 02 02 00 02 09 03 02 02 01 0b \
    18 06 01 02 02 00 02 08 0f 02 02 00 02 06 07

# Registry: <name> <fault index, 96 or more for none> then ops (first byte
# % 12): 0-2 open a box <label>, 3/4 close, 5 declare, 6-11 add a control
# <label> <variable>. Labels: 0 null, 1 a word, 2/3 alphabet text, 4 raw.
seed registry unbalanced \
    01 04 ff \
    02 01 03 \
    06 01 05 01 00 \
    03 03 \
    08 00 01 01 \
    00 02 03 02 02 00 \
    0a 04 02 2f 2f 01 02 \
    04 \
    0b 01 0b 00 01
seed registry long-name-copy-fails 01 0d 01 06 01 05 01 00
seed registry registry-fails 00 00 06 01 05 01 00
seed registry growth-fails \
    01 03 02 \
    01 01 06 \
    06 01 05 01 00 \
    09 02 02 00 01 01 03 \
    07 00 01 02 \
    03 03 03
