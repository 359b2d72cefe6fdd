#!/usr/bin/env bash
# Builds and runs every test: the native build (with the whole-process
# tests once more under valgrind's memcheck), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# short while each (clang with libFuzzer), and the Windows build under Wine,
# each where its tools can be had. Ends with one summary line.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh

passed=0
failed=0
skipped=0
status=0
log=$(mktemp)

# run_workflow PRESET: configure, build and test; adds up CTest's counts.
run_workflow() {
    echo "=== $1 ==="
    cmake --workflow --preset "$1" 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" = 0 ] || status=1
    local line
    line=$(grep -E '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$line" ]; then
        local bad total
        bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
        # CTest counts a skipped test in the total, not among the failed.
        local left_out
        left_out=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
        passed=$((passed + total - bad - left_out))
        failed=$((failed + bad))
        skipped=$((skipped + left_out))
    else
        echo "$1: no tests ran"
        status=1
    fi
}

# clang++ builds a libFuzzer program with the sanitizers.
have_libfuzzer() {
    command -v clang++ >/dev/null || return 1
    local probe ok
    probe=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
    ok=$?
    rm -rf "$probe"
    return "$ok"
}

command -v valgrind >/dev/null ||
    echo "Memcheck run SKIPPED: valgrind is missing and could not be installed"
run_workflow default
run_workflow asan

if have_libfuzzer; then
    run_workflow fuzz
else
    echo "Fuzz runs SKIPPED: clang with libFuzzer is missing and could not be installed"
fi

if grep -q '"name": "windows"' CMakePresets.json; then
    if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null &&
        command -v tmux >/dev/null; then
        run_workflow windows
    else
        echo "Windows tests SKIPPED: mingw-w64, wine or tmux is missing and could not be installed"
    fi
fi

# The same tests of a build with Visual Studio's clang toolset; its tests
# read the built files with the mingw-w64 binutils.
if grep -q '"name": "windows-msvc"' CMakePresets.json; then
    # An LLVM tool, also with a version suffix or in LLVM's bin folder, as
    # cmake/clang-cl-x86_64.cmake looks for it.
    have_llvm_tool() {
        compgen -c | grep -qE "^$1(-[0-9]+)?\$" && return 0
        compgen -G "/usr/lib/llvm-*/bin/$1" >/dev/null
    }
    if have_llvm_tool clang-cl && have_llvm_tool lld-link && have_llvm_tool llvm-lib &&
        have_llvm_tool llvm-rc && have_llvm_tool llvm-dlltool &&
        command -v x86_64-w64-mingw32-objdump >/dev/null && command -v wine >/dev/null &&
        command -v tmux >/dev/null; then
        run_workflow windows-msvc
    else
        echo "Windows tests of the Visual Studio-style build (windows-msvc) SKIPPED: clang-cl, lld-link, llvm-lib, llvm-rc, llvm-dlltool, the mingw-w64 binutils, wine or tmux is missing and could not be installed"
    fi
fi

rm -f "$log"
echo
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ] || status=1
exit "$status"
