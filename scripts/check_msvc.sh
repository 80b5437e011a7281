#!/usr/bin/env bash
# Checks here that Visual Studio can compile every source Glimvane builds on Windows: each file
# goes through clang-cl in MSVC mode (C++20, /permissive-, /W4, warnings as errors) against the
# MinGW-w64 headers, and a search finds the GCC-only constructs that clang-cl accepts.
# MSVC's own headers, linker and resource compiler are checked only by the Windows workflow.
set -euo pipefail
source "$(dirname "$0")/env.sh"

glimvane_install_deps # the MinGW-w64 headers and GoogleTest's
clang_cl=/usr/lib/llvm-14/bin/clang-cl
need=()
[ -x "$clang_cl" ] || need+=(clang-tools-14)    # clang-cl itself
[ -x "${clang_cl%-cl}" ] || need+=(clang-14)     # the compiler it names, and its headers
glimvane_apt_install "${need[@]}"
gcc=x86_64-w64-mingw32-g++-posix
mingw_lib=$(dirname "$("$gcc" -print-libgcc-file-name)")
gnuc_version=$(echo __GNUC__ __GNUC_MINOR__ | "$gcc" -E -P -x c - | tr " " .)

cd "$GLIMVANE_ROOT"
# native/ is Linux-only code built with clang; everything else is built for Windows.
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' ':!native')
mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$')

status=0
if grep -nE '__int128|__attribute__|__builtin_' "${sources[@]}"; then
    echo "GCC-only constructs above: MSVC has none of them." >&2
    status=1
fi

# The MinGW headers parse in MSVC mode once they see the GCC version they expect and no
# 128-bit integers, and find __declspec defined as a macro, as GCC defines it (else they leave
# out their dllimport declarations).
flags=(/nologo /Zs /std:c++20 /permissive- /W4 /WX /utf-8 /EHsc
    "/clang:-fgnuc-version=$gnuc_version" -D__STRICT_ANSI__ -U__SIZEOF_INT128__ -D__declspec=__declspec
    -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00
    /X -imsvc "$mingw_lib/include/c++" -imsvc "$mingw_lib/include/c++/x86_64-w64-mingw32"
    -imsvc "$("${clang_cl%-cl}" -print-resource-dir)/include" -imsvc /usr/x86_64-w64-mingw32/include
    -I. -imsvc /usr/src/googletest/googletest/include '-DGLIMVANE_SOURCE_DIR="."'
    # What MSVC rejects but clang-cl would only warn about, or accept as an extension.
    /clang:-Werror=vla-extension /clang:-Werror=gnu /clang:-Werror=zero-length-array
    /clang:-Werror=reorder-init-list /clang:-Werror=return-type /clang:-Werror=microsoft
    /clang:-Werror=pedantic)
started=$SECONDS
# Two at a time, each file's diagnostics printed in one piece; xargs ends non-zero if any fails.
# shellcheck disable=SC2016 # the inner bash expands them
if ! printf '%s\n' "${units[@]}" | xargs -P2 -I{} bash -c \
    'out=$("${@:2}" "$1" 2>&1) || { printf "%s\n" "$out" >&2; exit 1; }' _ {} "$clang_cl" "${flags[@]}"; then
    echo "clang-cl in MSVC mode rejected the files above." >&2
    status=1
fi
echo "MSVC-mode check: ${#units[@]} files through clang-cl in $((SECONDS - started)) s," \
    "${#sources[@]} searched for GCC-only constructs: $([ $status = 0 ] && echo clean || echo FAILED)"
exit $status
