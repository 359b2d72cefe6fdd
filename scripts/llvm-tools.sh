# shellcheck shell=bash
# Sourced by setup.sh and test.sh: where the LLVM tools of the windows-msvc
# build are looked for, as cmake/clang-cl-x86_64.cmake looks for them.

# have_llvm_tool NAME: true when NAME, or NAME with a version suffix as
# Debian names it (NAME-16), is a program in a folder of the PATH or in an
# LLVM bin folder, /usr/lib/llvm-*/bin.
have_llvm_tool() {
    local IFS=: dir program
    for dir in $PATH /usr/lib/llvm-*/bin; do
        for program in "$dir/$1" "$dir/$1"-[0-9]*; do
            [ -f "$program" ] && [ -x "$program" ] && return 0
        done
    done
    return 1
}
