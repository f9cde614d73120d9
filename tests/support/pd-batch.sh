# Shared by the scripts that run a real Pd in batch mode; sourced, with
# $tmp a scratch folder of the caller's.

# Pd's options for a batch run: no realtime, preferences, GUI or audio,
# everything printed to standard error.
pd_batch_options="-nrt -noprefs -nogui -noaudio -batch -stderr"

# The one line that Pd prints when it loads the plug-in.
pd_announcement="[vanto] tirovane~: 2 inputs, 1 outputs"

# run_pd <seconds> <what> <command...>: runs the command with no input and
# keeps what it printed, empty lines dropped, in $tmp/got, and its exit
# status in rc. When it ran out of time or failed: a FAIL line, status 1.
run_pd() {
    limit=$1 what=$2
    shift 2
    timeout "$limit" "$@" >"$tmp/raw" 2>&1 </dev/null
    rc=$?
    grep -v '^[[:space:]]*$' "$tmp/raw" >"$tmp/got"
    case $rc in
    0) ;;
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
