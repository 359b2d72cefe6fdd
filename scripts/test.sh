#!/usr/bin/env bash
# Builds and runs every test: the native build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# under Wine where its tools can be had. Ends with one summary line.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh

passed=0
failed=0
status=0
log=$(mktemp)

# run_workflow PRESET: configure, build and test; adds up CTest's counts.
run_workflow() {
    echo "=== $1 ==="
    if cmake --workflow --preset "$1" 2>&1 | tee "$log"; then :; else status=1; fi
    [ "${PIPESTATUS[0]}" = 0 ] || status=1
    local line
    line=$(grep -E '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$line" ]; then
        local bad total
        bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    else
        echo "$1: no tests ran"
        status=1
    fi
}

run_workflow default
run_workflow asan

if grep -q '"name": "windows"' CMakePresets.json; then
    if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null &&
        command -v tmux >/dev/null; then
        run_workflow windows
    else
        echo "Windows tests SKIPPED: mingw-w64, wine or tmux is missing and could not be installed"
    fi
fi

rm -f "$log"
echo
echo "tests: $passed passed, $failed failed"
[ "$failed" = 0 ] || status=1
exit "$status"
