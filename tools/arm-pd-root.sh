#!/bin/sh
# Makes a private root holding one of Debian's own Pds (puredata-core), for
# running a plug-in in a Pd of another release or processor than the
# machine's. Such a Pd cannot be installed beside the machine's own, so apt
# downloads with state, cache and an empty package status of its own, and
# the packages are unpacked into ROOT, not installed. Idempotent: a
# finished root is left alone.
# usage: arm-pd-root.sh arm64|armhf|amd64 ROOT [SUITE]
#   SUITE  take puredata-core from this suite of the machine's Debian
#          mirror (bookworm-backports: Pd 0.55.2), its dependencies from
#          the release; without it, from the machine's configured sources
#   amd64  runs natively on the machine's libraries: puredata-core alone
# then:  tools/arm-pd arm64|armhf|amd64 ROOT -nogui -noaudio -batch -nrt -noprefs ...
# (-nrt: no watchdog, which Pd would start as a native program)
set -eu
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 arm64|armhf|amd64 ROOT [SUITE]" >&2; exit 2; }
arch=$1 suite=${3:-}
case $arch in
arm64 | armhf | amd64) ;;
*) echo "$0: no such architecture: $arch (arm64, armhf or amd64)" >&2; exit 2 ;;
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
# The sandbox user is root: apt's own user may not write here.
set -- -q -o "APT::Architecture=$arch" -o "APT::Architectures=$arch" \
    -o "Dir::State=$apt/state" -o "Dir::State::status=$apt/status" \
    -o "Dir::Cache=$apt/cache" -o "Dir::Cache::archives=$apt/cache/archives" \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root
package=puredata-core
if [ -n "$suite" ]; then
    # A package list of our own, from the mirror the machine already uses
    # for its release (as apt itself reports it).
    release=${suite%%-*}
    mirror=$(apt-cache policy | awk -v r="$release/main" '$3 == r { print $2; exit }')
    [ -n "$mirror" ] || {
        echo "$0: the machine's apt sources name no mirror of $release" >&2
        exit 1
    }
    printf 'deb %s %s main\ndeb %s %s main\n' "$mirror" "$release" "$mirror" "$suite" >"$apt/sources.list"
    set -- "$@" -o "Dir::Etc::sourcelist=$apt/sources.list" -o Dir::Etc::sourceparts=-
    package=$package/$suite
fi
# Otherwise the machine's configured sources, read for another architecture.
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get "$@" update >/dev/null
if [ "$arch" = amd64 ]; then
    (cd "$apt/cache/archives" && $sudo apt-get "$@" download "$package" >/dev/null)
else
    $sudo apt-get "$@" -y --download-only --no-install-recommends install "$package" >/dev/null
fi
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
version=$(dpkg-deb -f "$apt/cache/archives"/puredata-core_*.deb Version)
echo "$arch Pd $version from $n packages in $root"
touch "$stamp"
