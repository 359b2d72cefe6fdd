#!/usr/bin/env bash
# Runs one libFuzzer target.
#
#   run.sh replay BINARY TARGET
#       Runs every input of fuzz/corpus/TARGET and fuzz/regressions/TARGET
#       once; fails at the first input that fails.
#   run.sh fuzz BINARY TARGET SECONDS WORK
#       Fuzzes for SECONDS, starting from those inputs and from what earlier
#       runs found (kept in WORK/corpus). An input that fails is kept in
#       WORK/failures/ and named, with the command that adds it to
#       fuzz/regressions/TARGET/; committed there, every replay runs it. The
#       source tree is only read.
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-} binary=${2:-} target=${3:-}
corpus=$here/corpus/$target
regressions=$here/regressions/$target
if [ -z "$target" ] || [ ! -x "$binary" ] || [ ! -d "$corpus" ]; then
    echo "usage: run.sh replay|fuzz BINARY TARGET [SECONDS WORK]; TARGET needs fuzz/corpus/TARGET" >&2
    exit 2
fi

# A hang is a failure after 10 s; an integer line needs no more than 1 KiB.
# The library allocates nothing, while the scripted console keeps its
# records from one input to the next: checking every input for leaks would
# only find those, and would take most of the time.
options=(-timeout=10 -rss_limit_mb=2048 -detect_leaks=0)
case $target in
integer_input) options+=(-max_len=1024) ;;
line_input) options+=(-max_len=8192) ;;
esac

case $mode in
replay)
    shopt -s nullglob
    inputs=("$corpus"/* "$regressions"/*)
    if [ ${#inputs[@]} -eq 0 ]; then
        echo "no inputs in $corpus" >&2
        exit 1
    fi
    echo "replaying ${#inputs[@]} inputs of $target"
    exec "$binary" "${options[@]}" "${inputs[@]}"
    ;;
fuzz)
    seconds=${4:-} work=${5:-}
    if [ -z "$seconds" ] || [ -z "$work" ]; then
        echo "usage: run.sh fuzz BINARY TARGET SECONDS WORK" >&2
        exit 2
    fi
    # Each run's failures are its own.
    rm -rf "$work/failures"
    mkdir -p "$work/corpus" "$work/failures"
    sources=("$corpus")
    [ -d "$regressions" ] && sources+=("$regressions")
    # New inputs go to the first folder, the work corpus; the others are read.
    "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/failures/" "$work/corpus" "${sources[@]}"
    status=$?
    shopt -s nullglob
    for found in "$work"/failures/*; do
        case $(basename "$found") in
        slow-unit-*) continue ;;
        esac
        echo "failing input kept in $found"
        echo "  to replay it in every later run, add it with the fix (from the source folder):"
        echo "    mkdir -p fuzz/regressions/$target && cp '$found' fuzz/regressions/$target/"
    done
    exit "$status"
    ;;
*)
    echo "usage: run.sh replay|fuzz BINARY TARGET [SECONDS WORK]" >&2
    exit 2
    ;;
esac
