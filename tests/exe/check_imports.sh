#!/usr/bin/env bash
# Each program file must be a GUI-subsystem PE of its width that imports only
# the four system DLLs every Windows since 95 has, and from them only calls
# that both Windows 95 and Windows NT 4.0 export: no C run-time DLL, which a
# bare Windows 95 lacks. SHELL32 is loaded only when a start needs elevation,
# so it is not among them. The shipped 32-bit program's header asks for
# Windows 4.0, so that Windows 95 and NT 4.0 agree to load it.
#   check_imports.sh WIN32_EXE WIN64_EXE
set -u
# The calls the program may import, by DLL. Each is in Windows 95 and in
# Windows NT 4.0; a call added to the program must be checked against both
# before it is added here.
allowed_calls='
ADVAPI32.dll RegCloseKey RegOpenKeyExA RegQueryValueExA
GDI32.dll BitBlt CreateCompatibleDC DeleteDC DeleteObject SelectObject
KERNEL32.dll CloseHandle CreateProcessA ExitProcess GetCurrentDirectoryA GetEnvironmentVariableA
KERNEL32.dll GetExitCodeProcess GetFileAttributesA GetFileType GetLastError GetModuleFileNameA
KERNEL32.dll GetModuleHandleA GetProcAddress GetProcessHeap GetStartupInfoA GetStdHandle
KERNEL32.dll GetUserDefaultLangID HeapAlloc HeapFree LoadLibraryA SetCurrentDirectoryA
KERNEL32.dll SetEnvironmentVariableA WaitForSingleObject
USER32.dll CharNextA DialogBoxParamA EndDialog GetClientRect GetDC GetWindowRect LoadBitmapA ReleaseDC
USER32.dll SetWindowPos SystemParametersInfoA wsprintfA
'
allowed() {
    local dll=$1 call=$2 line
    while read -r line; do
        [ -z "$line" ] && continue
        [ "${line%% *}" = "$dll" ] || continue
        [[ " ${line#* } " == *" $call "* ]] && return 0
    done <<<"$allowed_calls"
    return 1
}

status=0
fail() {
    echo "FAIL: $*"
    status=1
}
[ $# -eq 2 ] || { echo "usage: check_imports.sh WIN32_EXE WIN64_EXE"; exit 2; }
formats=(pei-i386 pei-x86-64)
programs=("$1" "$2")
for i in 0 1; do
    exe=${programs[$i]}
    want_format=${formats[$i]}
    if [ ! -f "$exe" ]; then
        fail "$exe is missing; build the win32 and win64 presets first"
        continue
    fi
    dump=$(x86_64-w64-mingw32-objdump -p "$exe") || { fail "objdump cannot read $exe"; continue; }
    grep -q "file format $want_format" <<<"$dump" || fail "$exe is not $want_format"
    grep -qE '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$dump" || fail "$exe is not a GUI-subsystem program"
    if [ "$want_format" = pei-i386 ]; then
        for field in MajorOSystemVersion:4 MinorOSystemVersion:0 MajorSubsystemVersion:4 MinorSubsystemVersion:0; do
            name=${field%%:*}
            value=$(sed -n "s/^$name[[:space:]]*//p" <<<"$dump")
            [ "$value" = "${field#*:}" ] || fail "$exe has $name ${value:-missing}, not ${field#*:}"
        done
    fi

    # objdump lists each DLL's imports under its name, one call a line
    # (hint, then name), until a blank line. Any other line there, an import
    # by ordinal say, is named as unknown so that the list catches it.
    imports=$(awk '/^[[:space:]]*DLL Name: /{dll=$3; header=1; next}
                   dll != "" && /^[[:space:]]*$/{dll=""; next}
                   dll != "" && header && /Member-Name/ {header=0; next}
                   dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF == 3 {print dll, $3; next}
                   dll != "" {line=$0; gsub(/[[:space:]]+/, "_", line); print dll, "unknown:" line}' <<<"$dump")
    [ -n "$imports" ] || fail "$exe lists no imports at all"
    count=0
    while read -r dll call; do
        [ -z "$dll" ] && continue
        count=$((count + 1))
        allowed "$dll" "$call" || fail "$exe imports $call from $dll, which is not a call of the program's list"
    done <<<"$imports"
    for dll in $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump"); do
        grep -q "^$dll " <<<"$allowed_calls" || fail "$exe imports from $dll"
    done
    echo "checked: $exe, $count imported calls"
done
[ $status -eq 0 ] && echo "ok: every import is a system call of Windows 95 and NT 4.0"
exit $status
