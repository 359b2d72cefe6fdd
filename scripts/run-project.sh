#!/usr/bin/env bash
# Builds Project natively, runs it and shows its exit status.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh build
cmake --preset release >/dev/null && cmake --build --preset release --target Project >/dev/null || exit 1
build/release/program/Project
status=$?
echo "Project exit status: $status"
exit "$status"
