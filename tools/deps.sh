#!/bin/sh
# Installs the Debian packages that building and testing need, when missing.
set -eu
packages="cmake make g++ googletest binutils file
puredata-core puredata-dev libsndfile1-dev pkg-config
g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
valgrind clang libclang-rt-14-dev
gnuplot-nox zip unzip
libbenchmark-dev python3"

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
    *" installed") ;;
    *) missing="$missing $p" ;;
    esac
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
case "$missing" in
*:i386*)
    $sudo dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq $missing
