#!/usr/bin/env bash
# The size figure: bytes of glimvane.exe as the project builds it (static, stripped), and its
# imports (objdump -p), each of which must be a DLL that every Windows since 7 has in System32.
# Prints one row of the results table. Usage: bench/size.sh path/to/glimvane.exe
set -euo pipefail
exe=$1
size=$(stat -c %s "$exe")
mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
system_dll='^(kernel32|user32|gdi32|shell32|advapi32|comctl32|comdlg32|ole32|oleaut32|shlwapi|uxtheme|dwmapi|imm32|winmm|version|psapi|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
foreign=()
for dll in "${dlls[@]}"; do
    echo "$dll" | grep -qiE "$system_dll" || foreign+=("$dll")
done
# A stripped executable has no symbol table left.
symbols=$(x86_64-w64-mingw32-objdump -t "$exe" 2>/dev/null | grep -c '^\[' || true)
verdict=met
[ "$size" -le 40960 ] && [ ${#foreign[@]} -eq 0 ] && [ "$symbols" -eq 0 ] || verdict="**NOT met**"
echo "| size of glimvane.exe | bytes on disk (MinSizeRel, static, stripped: $symbols symbols); imports (objdump -p) | $size B = $(awk "BEGIN{printf \"%.1f\", $size/1024}") KB; ${dlls[*]} | — | $(awk "BEGIN{printf \"%.0f%%\", $size*100/40960}") of 40 KB${foreign:+; not system: ${foreign[*]}} | ≤ 40 KB (32 KB ideal), system DLLs only | $verdict |"
