#!/usr/bin/env bash
# Builds Project natively, runs it and shows its exit status. The build is
# quiet when it succeeds; when it fails its output is shown and the script
# exits with 1.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh build || exit 1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset release && cmake --build --preset release --target Project; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run-project: building Project failed (the build's output is above)" >&2
    exit 1
fi
build/release/program/Project
status=$?
echo "Project exit status: $status"
exit "$status"
