#!/bin/sh
# Runs a render check, unless Pd's run that makes its sound file skipped
# and left <skip file> saying why: then that line, and status 77.
# usage: check-unless-skipped.sh <skip file> <command...>
skip=$1
shift
if [ -f "$skip" ]; then
    cat "$skip"
    exit 77
fi
exec "$@"
