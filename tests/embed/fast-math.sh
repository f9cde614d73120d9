#!/bin/sh
# A file of the object compiled with -ffast-math, as an app's own flags
# may have it, must not build: the compiler stops with the object's
# message.
# usage: fast-math.sh <c++ compiler> <tree top> <m_pd.h folder>
set -u
cxx=$1 top=$2 inc=$3
for file in pd/fade.cpp processor/tirovane.cpp processor/runs.cpp; do
    if "$cxx" -std=c++17 -O2 -ffast-math -DVANTO_PATH=plain -DVANTO_STATIC -I"$top" -I"$inc" \
        -fsyntax-only "$top/$file" >out.log 2>&1; then
        echo "FAIL: $file built with -ffast-math"
        exit 1
    fi
    grep -q 'tirovane: built with -ffast-math' out.log || {
        echo "FAIL: $file failed without the message:"
        cat out.log
        exit 1
    }
done
echo "each file stopped with the message"
