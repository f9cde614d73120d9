# Sourced by install.sh and check-deken.sh, after ../support/pd-batch.sh:
# a folder that Pd searches by itself for a user's externals, private to
# the test, and the check that a fresh Pd finds the object there. Needs
# $tmp, fail and $tools (the repository's tools/).
#
# The folders are Pd's own first ones (s_path.c, sys_setextrapath), where
# make install and deken put the package: ~/.local/lib/pd/extra on Linux,
# HOME pointed at a scratch folder; %AppData%/Pd on Windows, in a wine
# prefix of the test's own, as wine takes APPDATA from the prefix's user
# and not from the environment.

# finds <what> <patch> <file> <command...>: the command, a fresh Pd with
# no -path and no preferences, opens the patch, loads the object from
# <file> (written as that Pd writes it), creates every box, and quits.
finds() {
    finds_what=$1 finds_patch=$2 finds_file=$3
    shift 3
    # shellcheck disable=SC2086 # the options are words
    run_pd 120 "$finds_what" "$@" $pd_batch_options -verbose "$finds_patch"
    if [ "$rc" -ne 0 ]; then
        tail -n 20 "$tmp/got"
    elif grep -q "couldn't create" "$tmp/got"; then
        fail "$finds_what: a box of $(basename "$finds_patch") couldn't create:"
        grep -v -e 'and failed$' -e 'succeeded$' "$tmp/got"
    elif ! grep -qF "tried $finds_file and succeeded" "$tmp/got"; then
        fail "$finds_what: the object was not loaded from $finds_file:"
        grep -e 'tirovane~\.[^ ]* and succeeded$' -e '^\[vanto\]' "$tmp/got"
    elif [ "$(grep -cxF "$pd_announcement" "$tmp/got")" -ne 1 ]; then
        fail "$finds_what: Pd did not announce the object once:"
        grep -v -e 'and failed$' -e 'succeeded$' "$tmp/got"
    fi
}

# built <what> <file>: whether a Pd that make pd-hosts builds from the
# archives in PD_SOURCES is there to run (without that source it is left out, except
# under CI=true).
built() {
    [ -e "$2" ] && return 0
    if [ "${CI:-}" = true ]; then
        fail "no $1 at $2 (make pd-hosts)"
    else
        echo "SKIP: $1 (no $2: make pd-hosts builds it from PD_SOURCES)"
    fi
    return 1
}

# Linux: HOME, and the folder below it.
user_home=$tmp/home
user_linux=$user_home/.local/lib/pd/extra

# wine_user_folder [--win64]: the wine prefix of these tests for that
# word size (made once, then reused), locked for this test until
# wine_user_done, as tests of other trees may run at the same time: sets
# WINEPREFIX, user_win (%AppData%/Pd as Pd writes it) and user_unix (the
# same folder here), which is made empty. Returns 1 when that fails.
wine_user_folder() {
    wine_bits=${1:-} user_unix=
    WINEPREFIX=${TMPDIR:-/tmp}/tirovane-wine-appdata${wine_bits:+64}-$(id -u)
    export WINEPREFIX
    exec 9>"$WINEPREFIX.lock"
    flock -w 1800 9 || { fail "no lock on $WINEPREFIX"; wine_user_done; return 1; }
    # shellcheck disable=SC2086 # one word or none
    appdata=$("$tools/wine-run" $wine_bits cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
    case $appdata in
    [A-Z]:\\*) ;;
    *) fail "no %APPDATA% in $WINEPREFIX: ${appdata:-nothing}"; wine_user_done; return 1 ;;
    esac
    user_win=$(printf '%s/Pd' "$appdata" | sed 's|\\|/|g')
    user_unix=$WINEPREFIX/dosdevices/$(printf '%s' "${user_win%%:*}" | tr '[:upper:]' '[:lower:]'):${user_win#*:}
    rm -rf "$user_unix"
    mkdir -p "$user_unix" || { fail "cannot make $user_unix"; wine_user_done; return 1; }
}
# wine_user_done: the folder emptied again and the prefix unlocked.
wine_user_done() {
    [ -z "$user_unix" ] || rm -rf "$user_unix"
    exec 9>&-
    unset WINEPREFIX
}
