#!/usr/bin/env bash
# Installs what the build and the tests need and this machine lacks, from
# Debian's packages (as root), and exits with 1, naming the packages, when
# a required one is still missing. Each package below is marked:
#   required  the build or the test suite cannot run without it: CMake,
#             Ninja, g++; for the tests Python, binutils, GoogleTest and
#             Google Benchmark (the default preset builds the benchmarks).
#   optional  without it some checks do not run, and the tests say so:
#             CTest reports them as not run (gdb, strace, nasm, llvm-ml,
#             valgrind, pkg-config, pyte, the Unicode data), scripts/test.sh as SKIPPED (clang with
#             libFuzzer for the fuzz runs; mingw-w64, Wine, tmux, clang-cl,
#             lld-link and the LLVM tools for the Windows tests).
# What could not be installed is named either way.
#   scripts/setup.sh          everything
#   scripts/setup.sh native   what the native build and its tests need
#   scripts/setup.sh build    what building the library and Project needs
set -u
want=${1:-all}
. "$(dirname "$0")/llvm-tools.sh"

required=()
optional=()
# lack required|optional PACKAGE: PACKAGE is to be installed.
lack() {
    if [ "$1" = required ]; then required+=("$2"); else optional+=("$2"); fi
}
# need required|optional COMMAND PACKAGE: PACKAGE provides COMMAND.
need() {
    command -v "$2" >/dev/null 2>&1 || lack "$1" "$3"
}
need required cmake cmake
need required ninja ninja-build
need required g++ g++
if [ "$want" != build ]; then
    need required python3 python3
    need required readelf binutils
    [ -f /usr/include/gtest/gtest.h ] || lack required libgtest-dev
    [ -f /usr/include/benchmark/benchmark.h ] || lack required libbenchmark-dev
    need optional gdb gdb
    need optional pkg-config pkgconf
    need optional strace strace
    # The examples in NASM and the consumer project in NASM.
    need optional nasm nasm
    # Course MASM (tests/masm): LLVM 16's llvm-ml, the best version
    # (cmake/llvm-ml-order.txt), beside LLVM 14's of the llvm package.
    [ -x /usr/lib/llvm-16/bin/llvm-ml ] || need optional llvm-ml-16 llvm-16
    need optional valgrind valgrind
    # The line-editing tests read the screen with a terminal emulator.
    /usr/bin/python3 -c "import pyte" >/dev/null 2>&1 || lack optional python3-pyte
    # The check that the committed table of character widths is the one
    # the Unicode data gives (scripts/width_table.py).
    [ -f /usr/share/unicode/UnicodeData.txt ] || lack optional unicode-data
fi
if [ "$want" = all ]; then
    # The fuzz runs.
    need optional clang++ clang
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
        lack optional libclang-rt-dev
    # The Windows build and its tests.
    need optional x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
    need optional x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
    need optional wine wine
    [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || lack optional wine64
    need optional tmux tmux
    # The Windows build with Visual Studio's clang toolset (windows-msvc);
    # its tests read the built files with the mingw-w64 binutils.
    have_llvm_tool clang-cl || lack optional clang-tools
    have_llvm_tool lld-link || lack optional lld
    for tool in llvm-lib llvm-rc llvm-dlltool; do
        have_llvm_tool "$tool" || lack optional llvm
    done
fi
[ ${#required[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && exit 0
# Each package once.
mapfile -t missing < <(printf '%s\n' ${required[@]+"${required[@]}"} ${optional[@]+"${optional[@]}"} | sort -u)

log=/tmp/console-setup.log
failed=()
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >"$log" 2>&1 || echo "setup: apt-get update failed (see $log)"
    # All at once; should one package be refused, the others one by one,
    # so that the rest still arrives.
    if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
        for package in "${missing[@]}"; do
            apt-get install -y -qq --no-install-recommends "$package" >>"$log" 2>&1 ||
                failed+=("$package")
        done
    fi
else
    echo "setup: not root, or no apt-get: nothing installed"
    failed=("${missing[@]}")
fi
[ ${#failed[@]} -eq 0 ] && exit 0

# is_required PACKAGE
is_required() {
    local package
    for package in ${required[@]+"${required[@]}"}; do
        [ "$package" = "$1" ] && return 0
    done
    return 1
}
lost_required=()
lost_optional=()
for package in "${failed[@]}"; do
    if is_required "$package"; then lost_required+=("$package"); else lost_optional+=("$package"); fi
done
if [ ${#lost_optional[@]} -gt 0 ]; then
    echo "setup: optional packages not installed: ${lost_optional[*]}; the checks that need them are skipped"
fi
if [ ${#lost_required[@]} -gt 0 ]; then
    echo "setup: required packages not installed: ${lost_required[*]}; install these Debian packages as root (see $log)" >&2
    exit 1
fi
exit 0
