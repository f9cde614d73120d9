# Shared by the scripts that run a real Pd in batch mode; sourced, with
# $tmp a scratch folder of the caller's.

# Pd's options for a batch run: no realtime, preferences, GUI or audio,
# everything printed to standard error.
pd_batch_options="-nrt -noprefs -nogui -noaudio -batch -stderr"

# The one line that Pd prints when it loads the plug-in.
pd_announcement="[vanto] tirovane~: 2 inputs, 1 outputs"

# run_pd <seconds> <what> <command...>: runs the command with no input and
# keeps what it printed, empty lines dropped and line ends as on Linux (a
# Windows Pd ends them with CR LF), in $tmp/got, and its exit status in rc.
# When it ran out of time or failed: a FAIL line, status 1. Status 77 is a
# host's program saying that its Pd was not built (tests/CMakeLists.txt):
# what it said, and the caller exits 77, skipped.
# A Windows Pd marks its start in the registry and clears the mark once
# started; one that finds another's mark (Pds in parallel in one wine
# prefix) says it crashed and reads no preferences, which -noprefs does
# not read anyway: those two lines are dropped too.
# Now and then a Windows Pd under wine ends at once with status 1 and not
# a word, before Pd itself ran (seen once among many runs, with other
# tests' wine processes starting beside it): such a start is tried once
# more. A Pd that fails so twice fails.
run_pd() {
    limit=$1 what=$2
    shift 2
    for attempt in 1 2; do
        timeout "$limit" "$@" >"$tmp/raw" 2>&1 </dev/null
        rc=$?
        tr -d '\r' <"$tmp/raw" | grep -v -e '^[[:space:]]*$' \
            -e '^skipping loading preferences\.\.\. Pd seems to have crashed on startup$' \
            -e '^(re-save preferences to reinstate them)$' >"$tmp/got"
        if [ "$rc" -ne 1 ] || [ -s "$tmp/got" ]; then
            break
        fi
    done
    case $rc in
    0) ;;
    77) cat "$tmp/got"; exit 77 ;;
    124) echo "FAIL: $what did not quit within $limit s"; status=1 ;;
    *) echo "FAIL: $what exited with status $rc"; status=1 ;;
    esac
}

# expect_output <file>: $tmp/got must equal the file line for line; else
# the difference, a FAIL line, and status 1.
expect_output() {
    if ! diff -u --label expected --label "pd output" "$1" "$tmp/got"; then
        echo "FAIL: output differs from $(basename "$1")"
        status=1
    fi
}
