#!/usr/bin/env bash
# Builds and runs every test: the native build (with the whole-process
# tests once more under valgrind's memcheck), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# short while each (clang with libFuzzer), and the Windows build under Wine,
# each where its tools can be had. Ends with one summary line.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh

. scripts/llvm-tools.sh

passed=0
failed=0
skipped=0
status=0
junit=$(mktemp)

# junit_counts FILE: "PASSED FAILED SKIPPED" for the tests of CTest's JUnit
# report FILE. Skipped are the tests that CTest reports as not run: those
# that asked for it (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION) and the
# disabled ones. A test that could not run (no program, a required file or
# a fixture missing) failed, as CTest counts it.
junit_counts() {
    python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ElementTree

passed = failed = skipped = 0
for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
    status = case.get("status")
    reason = case.find("skipped")
    if status == "run":
        passed += 1
    elif status == "disabled" or (status == "notrun" and reason is not None and
                                  reason.get("message", "").startswith("SKIP_")):
        skipped += 1
    else:
        failed += 1
print(passed, failed, skipped)
PY
}

# run_workflow PRESET: configure, build and test, the steps of the workflow
# preset PRESET, with CTest writing a JUnit report; adds up its counts.
run_workflow() {
    echo "=== $1 ==="
    rm -f "$junit"
    cmake --preset "$1" && cmake --build --preset "$1" &&
        ctest --preset "$1" --output-junit "$junit" || status=1
    local counts
    if [ -s "$junit" ] && counts=$(junit_counts "$junit"); then
        local p f s
        read -r p f s <<<"$counts"
        echo "$1: $p passed, $f failed, $s skipped"
        passed=$((passed + p))
        failed=$((failed + f))
        skipped=$((skipped + s))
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
    if have_llvm_tool clang-cl && have_llvm_tool lld-link && have_llvm_tool llvm-lib &&
        have_llvm_tool llvm-rc && have_llvm_tool llvm-dlltool &&
        command -v x86_64-w64-mingw32-objdump >/dev/null && command -v wine >/dev/null &&
        command -v tmux >/dev/null; then
        run_workflow windows-msvc
    else
        echo "Windows tests of the Visual Studio-style build (windows-msvc) SKIPPED: clang-cl, lld-link, llvm-lib, llvm-rc, llvm-dlltool, the mingw-w64 binutils, wine or tmux is missing and could not be installed"
    fi
fi

rm -f "$junit"
echo
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ] || status=1
exit "$status"
