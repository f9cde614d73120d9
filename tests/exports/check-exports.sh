#!/bin/sh
# Checks what a built plug-in file takes from its host and what it gives:
# Pd loads it only if every import resolves, and other code links against
# the exported names.
# usage: check-exports.sh <platform> <plug-in file> [32|64]
# platform: linux-amd64, linux-arm64, linux-arm, windows-i386 or
# windows-amd64 (as in the file's extension); 64 for a Pd64 plug-in,
# whose class function is class_new64 (from pd64.dll on Windows).
# Tools come from the environment: NM, READELF, OBJDUMP, CXXFILT (for
# windows, OBJDUMP must understand PE, e.g. x86_64-w64-mingw32-objdump).
set -uf
usage() {
    echo "usage: $0 linux-amd64|linux-arm64|linux-arm|windows-i386|windows-amd64 <plug-in file> [32|64]"
    exit 2
}
[ $# -ge 2 ] || usage
platform=$1 file=$2 floatsize=${3:-32}
case $floatsize in
32) new=class_new pd_dll=pd.dll ;;
64) new=class_new64 pd_dll=pd64.dll ;;
*) usage ;;
esac
: "${NM:=nm}" "${READELF:=readelf}" "${OBJDUMP:=objdump}" "${CXXFILT:=c++filt}"

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
# Runs a tool, failing the check (not passing it on empty output) if it breaks.
tool() { "$@" 2>"$tmp/tool-err" || { fail "$* failed: $(cat "$tmp/tool-err")"; return 1; }; }
# True when $1 is one of the words of $2 (no globbing: set -f).
one_of() {
    for w in $2; do [ "$w" = "$1" ] && return 0; done
    return 1
}

# Everything the plug-in may take from Pd itself.
host_api="$new class_addmethod class_addanything pd_new inlet_new outlet_new
outlet_anything dsp_add gensym atom_getfloat post pd_error nullfn s_signal s_bang
clock_new clock_delay clock_free"

[ -f "$file" ] || { echo "FAIL: no file $file"; exit 1; }

# What the file's headers must say for the platform.
case $platform in
linux-amd64) class=ELF64 machine='Advanced Micro Devices X86-64' ;;
linux-arm64) class=ELF64 machine=AArch64 ;;
linux-arm) class=ELF32 machine=ARM ;;
windows-i386) format=pei-i386 magic='010b[[:space:]]+\(PE32\)' ;;
windows-amd64) format=pei-x86-64 magic='020b[[:space:]]+\(PE32\+\)' ;;
*) usage ;;
esac

case $platform in
linux-*)
    tool "$READELF" -h "$file" >"$tmp/header" || exit 1
    grep -Eq "Class:[[:space:]]+$class\$" "$tmp/header" || fail "not $class"
    grep -Eq 'Type:[[:space:]]+DYN ' "$tmp/header" || fail "not a shared object"
    grep -Eq "Machine:[[:space:]]+$machine\$" "$tmp/header" || fail "not $machine"

    tool "$READELF" -d "$file" >"$tmp/dynamic" || exit 1
    sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' "$tmp/dynamic" >"$tmp/needed"
    while read -r lib; do
        one_of "$lib" "libstdc++.so.6 libm.so.6 libgcc_s.so.1 libc.so.6" ||
            fail "needs library $lib"
    done <"$tmp/needed"
    # Its references bind to its own definitions, not to those of another
    # plug-in of this layer loaded before it (tests/pd side-* cases).
    grep -Eq '\(FLAGS\).* SYMBOLIC' "$tmp/dynamic" || fail "not linked -Bsymbolic"

    tool "$NM" -D --undefined-only "$file" >"$tmp/undefined" || exit 1
    while read -r type name; do
        case $name in
        *@GLIBC_* | *@GLIBCXX_* | *@CXXABI_* | *@GCC_*) continue ;;
        esac
        if [ "$type" = w ] &&
            one_of "$name" "__gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __cxa_finalize"; then
            continue
        fi
        one_of "$name" "$host_api" || fail "takes $name ($type), which is neither versioned nor Pd's"
    done <"$tmp/undefined"
    # Guards against a parse that finds nothing: every plug-in makes a class.
    grep -Eq " U $new\$" "$tmp/undefined" || fail "$new is not taken from the host"

    tool "$NM" -D --defined-only "$file" >"$tmp/nm" || exit 1
    awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }' "$tmp/nm" >"$tmp/exports"
    ;;
windows-*)
    tool "$OBJDUMP" -f "$file" >"$tmp/header" || exit 1
    grep -q "file format $format\$" "$tmp/header" || fail "not a $format image"
    tool "$OBJDUMP" -p "$file" >"$tmp/pe" || exit 1
    grep -Eq '^[[:space:]]+DLL$' "$tmp/pe" || fail "not a DLL"
    grep -Eq "^Magic[[:space:]]+$magic\$" "$tmp/pe" || fail "not the PE kind of $platform"

    # Lines "<dll> <function>" from the import tables.
    awk '/^The Import Tables/ { on = 1; next }
         /^The Export Tables/ { on = 0 }
         on && /DLL Name:/ { dll = $3; next }
         on && dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }' \
        "$tmp/pe" >"$tmp/imports"
    sed -n 's/^[[:space:]]*DLL Name: //p' "$tmp/pe" >"$tmp/dlls"
    while read -r dll; do
        lower=$(echo "$dll" | tr '[:upper:]' '[:lower:]')
        case $lower in
        libstdc++-6.dll | libgcc_s_dw2-1.dll | libgcc_s_seh-1.dll | libwinpthread-1.dll)
            fail "imports $dll: the runtime must be inside the DLL" ;;
        "$pd_dll" | kernel32.dll | msvcrt.dll) ;;
        *) fail "imports $dll" ;;
        esac
    done <"$tmp/dlls"
    grep -qix "$pd_dll" "$tmp/dlls" || fail "does not import $pd_dll"
    while read -r dll name; do
        [ "$(echo "$dll" | tr '[:upper:]' '[:lower:]')" = "$pd_dll" ] || continue
        one_of "$name" "$host_api" || fail "takes $name from $pd_dll, which Pd does not give"
    done <"$tmp/imports"
    grep -qix "$pd_dll $new" "$tmp/imports" || fail "$new is not taken from $pd_dll"

    awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
         on && NF == 0 { on = 0 }
         on && $1 ~ /^\[/ { print $NF }' "$tmp/pe" >"$tmp/exports"
    ;;
esac

# Each exported name beside its demangled form, one per line.
tool "$CXXFILT" <"$tmp/exports" >"$tmp/demangled" || exit 1
paste -d '\t' "$tmp/exports" "$tmp/demangled" >"$tmp/table"

# Pd looks the setup entry up by its plain C name.
grep -qx 'tirovane_tilde_setup' "$tmp/exports" || fail "tirovane_tilde_setup is not exported unmangled"

# C++ entities by their demangled names: a name that demangles to one is
# mangled, so this also rules out a plain C export of the option helpers.
while IFS= read -r want; do
    [ -n "$want" ] || continue
    awk -F '\t' -v want="$want" '$1 ~ /^_Z/ && $2 == want { found = 1 } END { exit !found }' \
        "$tmp/table" || fail "not exported: $want"
done <<'LIST'
lopt(char**, char const*, long)
isopt(char**, char const*)
lopts(char**, char const*, char const*)
typeinfo for dsp
typeinfo name for dsp
vtable for dsp
typeinfo for UI
typeinfo name for UI
vtable for UI
typeinfo for PdUI
typeinfo name for PdUI
vtable for PdUI
typeinfo for tirovane
typeinfo name for tirovane
vtable for tirovane
dsp::~dsp()
UI::~UI()
UI::declare(float*, char const*, char const*)
PdUI::addButton(char const*, float*)
PdUI::closeBox()
PdUI::openVerticalBox(char const*)
PdUI::run()
tirovane::compute(int, float**, float**)
tirovane::init(int)
tirovane::instanceInit(int)
tirovane::getInputRate(int)
LIST

if [ $status -ne 0 ]; then
    echo "exported names of $file:"
    sed 's/^/  /' "$tmp/table"
fi
exit $status
