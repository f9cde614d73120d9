#!/bin/sh
# Installs the Debian packages that building and testing need, when missing.
# usage: deps.sh [all|demo|screenshots]
#   all   (default) every build and test of make and make check
#   demo  only what make demo uses: the Linux plug-in, Pd and the plot
#   screenshots  what tools/screenshots.sh adds: Pd's GUI on a virtual screen
set -eu
demo="cmake make gcc g++ puredata-core puredata-dev gnuplot-nox"
case "${1:-all}" in
demo) packages=$demo ;;
screenshots) packages="puredata-core puredata-gui xvfb xdotool imagemagick" ;;
all)
    packages="$demo googletest binutils file
g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64
g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
valgrind clang libclang-rt-14-dev clang-format-14 shellcheck
clang-14 lld-14 llvm-14 libc++-14-dev libc++abi-14-dev
zip unzip
libbenchmark-dev python3
autoconf automake libtool gettext xz-utils" ;;
*)
    echo "usage: $0 [all|demo|screenshots]" >&2
    exit 2 ;;
esac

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
# Packages of another architecture need it known to dpkg before the
# package lists are fetched.
case "$missing" in
*:i386*)
    $sudo dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086 # one word a package
$sudo apt-get install -y -qq $missing
