#!/usr/bin/env bash
# Fuzzes for as long as asked, on the fuzz build (clang with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer):
#
#   scripts/fuzz.sh TARGET [SECONDS]   TARGET: integer_input, line_input, text or all
#                                      (all: each in turn); SECONDS: 600 unless given
#
# What a run finds is kept in build/fuzz/fuzz/work/TARGET/corpus and is
# where the next run starts from; an input that fails is kept in
# build/fuzz/fuzz/work/TARGET/failures, and the run says how to add it to
# fuzz/regressions/TARGET/, to be committed with the fix.
set -u
cd "$(dirname "$0")/.."
target=${1:-} seconds=${2:-600}
targets=(integer_input line_input text)
case $target in
all) ;;
integer_input | line_input | text) targets=("$target") ;;
*)
    echo "usage: scripts/fuzz.sh integer_input|line_input|text|all [SECONDS]" >&2
    exit 2
    ;;
esac

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2 || exit 1
status=0
for t in "${targets[@]}"; do
    echo "=== fuzzing $t for $seconds s ==="
    bash fuzz/run.sh fuzz "build/fuzz/fuzz/fuzz_$t" "$t" "$seconds" "build/fuzz/fuzz/work/$t" || status=1
done
exit "$status"
