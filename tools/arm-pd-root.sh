#!/bin/sh
# Makes a private root holding Debian's own ARM Pd (puredata-core and what
# it depends on), for running the ARM builds in a real Pd under qemu. The
# ARM Pd cannot be installed beside the machine's own, so apt downloads
# with state, cache and an empty package status of its own, and the
# packages are unpacked into ROOT, not installed. Idempotent: a finished
# root is left alone.
# usage: arm-pd-root.sh arm64|armhf ROOT
# then:  tools/arm-pd arm64|armhf ROOT -nogui -noaudio -batch -nrt -noprefs ...
# (-nrt: no watchdog, which Pd would start as a native program)
set -eu
[ $# -eq 2 ] || { echo "usage: $0 arm64|armhf ROOT" >&2; exit 2; }
arch=$1
case $arch in
arm64 | armhf) ;;
*) echo "$0: no such architecture: $arch (arm64 or armhf)" >&2; exit 2 ;;
esac
mkdir -p "$2"
root=$(cd "$2" && pwd)
stamp=$root/.pd-root-$arch
if [ -f "$stamp" ] && [ -x "$root/usr/lib/puredata/bin/pd" ]; then
    exit 0
fi

apt=$root/.apt
mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial"
: >"$apt/status"
# The machine's configured sources, read for another architecture only.
# The sandbox user is root: apt's own user may not write here.
set -- -q -o "APT::Architecture=$arch" -o "APT::Architectures=$arch" \
    -o "Dir::State=$apt/state" -o "Dir::State::status=$apt/status" \
    -o "Dir::Cache=$apt/cache" -o "Dir::Cache::archives=$apt/cache/archives" \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get "$@" update >/dev/null
$sudo apt-get "$@" -y --download-only --no-install-recommends install puredata-core >/dev/null
[ -z "$sudo" ] || $sudo chown -R "$(id -u):$(id -g)" "$apt"

n=0
for deb in "$apt/cache/archives"/*.deb; do
    [ -f "$deb" ] || continue
    dpkg -x "$deb" "$root"
    n=$((n + 1))
done
[ -x "$root/usr/lib/puredata/bin/pd" ] || {
    echo "$0: no usr/lib/puredata/bin/pd in $root after unpacking $n packages" >&2
    exit 1
}
echo "$arch Pd from $n packages in $root"
touch "$stamp"
