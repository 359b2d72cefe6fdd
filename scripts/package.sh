#!/usr/bin/env bash
# Builds the release archives into dist/: the library alone, in Release, for
# each platform, packed by CPack from its install rules.
#
#   bash scripts/package.sh [linux] [windows] [windows-msvc]
#
# With no argument, all three:
#   dist/console-VERSION-linux-x86_64.tar.gz         (the native compiler)
#   dist/console-VERSION-windows-x86_64-mingw.zip    (mingw-w64)
#   dist/console-VERSION-windows-x86_64-msvc.zip     (clang-cl and lld-link)
# each with a .sha256 file beside it. The build trees are build/package-*.
set -eu
cd "$(dirname "$0")/.."

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(linux windows windows-msvc)

for target in "${targets[@]}"; do
    case "$target" in
    linux | windows | windows-msvc) ;;
    *)
        echo "package.sh: no archive named $target (linux, windows, windows-msvc)" >&2
        exit 2
        ;;
    esac
done

mkdir -p dist
for target in "${targets[@]}"; do
    preset=package-$target
    build=build/$preset
    echo "=== $preset ==="
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j2
    # CPack works in a folder of its own; only the archives go to dist/.
    rm -rf "$build/cpack"
    cpack --config "$build/CPackConfig.cmake" -B "$build/cpack"
    for archive in "$build"/cpack/console-*.tar.gz "$build"/cpack/console-*.zip; do
        [ -e "$archive" ] || continue
        cp "$archive" "$archive.sha256" dist/
        echo "dist/$(basename "$archive")"
    done
done
