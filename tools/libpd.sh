#!/bin/sh
# Builds libpd from Pd 0.56's own libpd/ folder, once, into DEST, as the
# apps and plug-in hosts that embed Pd build it (its makefile's flags,
# -ffast-math among them), and leaves finished ones alone:
#   libpd-0.56/        single instance
#   libpd-0.56-multi/  PDINSTANCE (with PDTHREADS, as the makefile has it)
#   libpd-0.56-arm64/  single instance, for Linux arm64 (Debian's cross gcc)
#   libpd-0.56-pd64/   single instance, double samples (Pd64)
# each with lib/libpd.a and include/ (m_pd.h, z_libpd.h and the rest of
# Pd's headers), from pd-0.56-5.tar.xz in the folder SOURCES. Without the
# archive: one line, and nothing built, unless CI is true (then an error).
# usage: libpd.sh SOURCES DEST
set -u
[ $# -eq 2 ] || { echo "usage: $0 SOURCES DEST" >&2; exit 2; }
source=$1/pd-0.56-5.tar.xz
mkdir -p "$2" || exit 1
dest=$(cd "$2" && pwd)
jobs=${PD_HOSTS_JOBS:-3}

if [ ! -f "$source" ]; then
    if [ "${CI:-}" = true ]; then
        echo "libpd: no Pd source at $source (PD_SOURCES): under CI it is required" >&2
        exit 1
    fi
    echo "libpd: no Pd source at $source (PD_SOURCES): the embedding tests are skipped"
    exit 0
fi

# build <name> <C compiler> <extra preprocessor flag...>
build() {
    name=$1 cc=$2
    shift 2
    out=$dest/$name work=$dest/.work-$name log=$dest/$name.log
    [ -f "$out/.built" ] && return 0
    rm -rf "$out" "$work"
    mkdir -p "$work" "$out/lib" "$out/include" || return 1
    {
        tar -xJf "$source" -C "$work" --strip-components=1 &&
            make -C "$work/libpd" -j"$jobs" libpd.a CC="$cc" \
                CPPFLAGS="-DPD -DUSEAPI_DUMMY -DPD_INTERNAL -DHAVE_UNISTD_H -I../src -DLIBPD_EXTRA $*" &&
            "${cc%gcc}ranlib" "$work/libpd/libpd.a" &&
            cp "$work/libpd/libpd.a" "$out/lib/" && cp "$work"/src/*.h "$out/include/"
    } >"$log" 2>&1 || {
        echo "libpd: building $name failed; the end of $log:" >&2
        tail -n 20 "$log" >&2
        return 1
    }
    rm -rf "$work"
    touch "$out/.built"
}

status=0
build libpd-0.56 gcc & single=$!
build libpd-0.56-multi gcc -DPDINSTANCE & multi=$!
build libpd-0.56-arm64 aarch64-linux-gnu-gcc & arm64=$!
build libpd-0.56-pd64 gcc -DPD_FLOATSIZE=64 & pd64=$!
wait $single || status=1
wait $multi || status=1
wait $arm64 || status=1
wait $pd64 || status=1
exit $status
