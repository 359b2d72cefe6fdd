#!/usr/bin/env bash
# Builds Project natively, runs it and shows its exit status.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh native
cmake --preset default >/dev/null && cmake --build --preset default --target Project >/dev/null || exit 1
build/default/program/Project
status=$?
echo "Project exit status: $status"
exit "$status"
