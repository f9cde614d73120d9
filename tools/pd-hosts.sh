#!/bin/sh
# Builds the Pds that the tests run besides the machine's own, once, into
# DEST, and leaves finished ones alone:
#   pd-0.56-linux/bin/pd                 Pd 0.56, Linux x86-64
#   pd64-0.56-linux/bin/pd64             Pd64 (double samples), Linux x86-64
#   pd-0.56-windows-i386/bin/pd.com      Pd 0.56 for Windows, under wine
#   pd-0.56-windows-amd64/bin/pd.com     the same for x86-64, under wine64
#   pd64-0.56-windows-amd64/bin/pd64.com Pd64 for Windows, with its pd64.dll
#   pd-0.54-linux/bin/pd                 Pd 0.54 (Ubuntu 24.04's), Linux x86-64
#   pd-0.54-windows-amd64/bin/pd.com     the same for Windows x86-64
#   pd-0.52-linux/bin/pd                 Pd 0.52 (Ubuntu 22.04's), Linux x86-64
# from the source archives pd-0.56-5.tar.xz, pd-0.54-1.tar.xz and
# pd-0.52-1.tar.xz in the folder SOURCES (the eight side by side), and
#   pd-0.55-amd64, pd-0.55-arm64, pd-0.55-armhf
# Debian's Pd 0.55.2 from bookworm-backports in private roots
# (tools/arm-pd-root.sh). The hosts of a missing archive are not built and
# the tests that need them skip, unless CI is true: then that is an error.
# usage: pd-hosts.sh SOURCES DEST
# PD_HOSTS_JOBS: make's jobs per source build (default 2)
set -u
[ $# -eq 2 ] || { echo "usage: $0 SOURCES DEST" >&2; exit 2; }
sources=$1
mkdir -p "$2" || exit 1
dest=$(cd "$2" && pwd)
tools=$(cd "$(dirname "$0")" && pwd)
jobs=${PD_HOSTS_JOBS:-2}
status=0

# build <name> <source archive> <program> <make target> <configure option...>:
# one host from a fresh copy of the source, logged to DEST/<name>.log.
build() {
    name=$1 source=$2 program=$3 target=$4
    shift 4
    host=$dest/$name work=$dest/.work-$name log=$dest/$name.log
    rm -rf "$host" "$work"
    mkdir -p "$work" || return 1
    {
        tar -xJf "$source" -C "$work" --strip-components=1 &&
            cd "$work" && ./autogen.sh && ./configure --prefix="$host" "$@" &&
            make -j"$jobs" && make "$target"
    } >"$log" 2>&1 || {
        echo "pd-hosts: building $name failed; the end of $log:" >&2
        tail -n 20 "$log" >&2
        return 1
    }
    if [ "$target" = app ]; then
        # make app leaves the Windows folder (pd-<version>/) in the tree.
        app=$(dirname "$(dirname "$(ls "$work"/pd-*/bin/"$program")")") &&
            mv "$app" "$host" || return 1
        # Its i386 folder can get the x86-64 zlib1.dll, with which pd.com
        # exits at once in a 32-bit prefix; batch runs do not need it.
        case $(file -b "$host/bin/$program") in
        PE32+*) ;;
        *) file -b "$host/bin/zlib1.dll" 2>/dev/null | grep -q '^PE32+' && rm -f "$host/bin/zlib1.dll" ;;
        esac
    fi
    [ -x "$host/bin/$program" ] || { echo "pd-hosts: no bin/$program in $host" >&2; return 1; }
    rm -rf "$work"
    touch "$host/.built"
}

# The source builds, side by side; each only if not yet finished, and
# only where its archive is there (one line for each that is not).
linux="--disable-alsa --disable-jack --disable-portaudio --disable-portmidi --disable-oss"
windows="--disable-asio --disable-wasapi --disable-portaudio --disable-portmidi"
pids="" missing=""
while read -r name archive program target options; do
    [ -f "$dest/$name/.built" ] && continue
    source=$sources/$archive
    if [ ! -f "$source" ]; then
        case "$missing " in *" $archive "*) continue ;; esac
        missing="$missing $archive"
        if [ "${CI:-}" = true ]; then
            echo "pd-hosts: no Pd source at $source (PD_SOURCES): under CI every host is required" >&2
            status=1
        else
            echo "pd-hosts: no Pd source at $source (PD_SOURCES): the tests in the Pds built from it are skipped"
        fi
        continue
    fi
    # shellcheck disable=SC2086 # the options are words
    build "$name" "$source" "$program" "$target" $options &
    pids="$pids $!"
done <<EOF
pd-0.56-linux pd-0.56-5.tar.xz pd install $linux
pd64-0.56-linux pd-0.56-5.tar.xz pd64 install --with-floatsize=64 $linux
pd-0.56-windows-i386 pd-0.56-5.tar.xz pd.com app --host=i686-w64-mingw32 $windows
pd-0.56-windows-amd64 pd-0.56-5.tar.xz pd.com app --host=x86_64-w64-mingw32 $windows
pd64-0.56-windows-amd64 pd-0.56-5.tar.xz pd64.com app --with-floatsize=64 --host=x86_64-w64-mingw32 $windows
pd-0.54-linux pd-0.54-1.tar.xz pd install $linux
pd-0.54-windows-amd64 pd-0.54-1.tar.xz pd.com app --host=x86_64-w64-mingw32 $windows
pd-0.52-linux pd-0.52-1.tar.xz pd install $linux
EOF
for pid in $pids; do
    wait "$pid" || status=1
done

for arch in amd64 arm64 armhf; do
    sh "$tools/arm-pd-root.sh" "$arch" "$dest/pd-0.55-$arch" bookworm-backports || status=1
done
exit $status
