#!/usr/bin/env bash
# Builds the benchmarks (native build, the default preset) and runs them
# side by side with their peers: prints the machine, then a Markdown table
# of medians and ratios. Takes a few minutes; options go to
# benchmarks/compare.py (--rounds, --repetitions, --only, --filter).
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh native
cmake --preset default >/dev/null && cmake --build --preset default >/dev/null || exit 1
exec python3 benchmarks/compare.py --build build/default "$@"
