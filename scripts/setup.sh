#!/usr/bin/env bash
# Installs what the build and the tests need and this machine lacks, from
# Debian's packages (as root). What cannot be installed is named; clang
# with libFuzzer and the Windows tools (mingw-w64, or clang-cl and lld-link)
# are optional: without them the fuzz runs or the Windows tests are skipped,
# and the test command says so.
#   scripts/setup.sh          everything
#   scripts/setup.sh native   what the native build and its tests need
#   scripts/setup.sh build    what building the library and Project needs
set -u
want=${1:-all}
. "$(dirname "$0")/llvm-tools.sh"

missing=()
need() { # need COMMAND PACKAGE
    command -v "$1" >/dev/null 2>&1 || missing+=("$2")
}
need cmake cmake
need ninja ninja-build
need g++ g++
if [ "$want" != build ]; then
    need python3 python3
    need gdb gdb
    need readelf binutils
    need pkg-config pkgconf
    need strace strace
    # The examples in NASM and the consumer project in NASM.
    need nasm nasm
    need valgrind valgrind
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
    # The line-editing tests read the screen with a terminal emulator.
    /usr/bin/python3 -c "import pyte" >/dev/null 2>&1 || missing+=(python3-pyte)
fi
if [ "$want" = all ]; then
    # The fuzz runs.
    need clang++ clang
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
        missing+=(libclang-rt-dev)
    # The Windows build and its tests.
    need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
    need x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
    need wine wine
    [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || missing+=(wine64)
    need tmux tmux
    # The Windows build with Visual Studio's clang toolset (windows-msvc);
    # its tests read the built files with the mingw-w64 binutils.
    have_llvm_tool clang-cl || missing+=(clang-tools)
    have_llvm_tool lld-link || missing+=(lld)
    for tool in llvm-lib llvm-rc llvm-dlltool; do
        have_llvm_tool "$tool" || missing+=(llvm)
    done
fi
[ ${#missing[@]} -eq 0 ] && exit 0
# Each package once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/tmp/console-setup.log 2>&1
    # All at once; should one package be refused, the others one by one,
    # so that the rest still arrives.
    if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >>/tmp/console-setup.log 2>&1; then
        for package in "${missing[@]}"; do
            apt-get install -y -qq --no-install-recommends "$package" >>/tmp/console-setup.log 2>&1 ||
                echo "setup: could not install $package (see /tmp/console-setup.log)"
        done
    fi
else
    echo "setup: missing ${missing[*]}; install these Debian packages as root"
fi
exit 0
