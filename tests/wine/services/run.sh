#!/usr/bin/env bash
# Runs the Windows-side checks of the launch services, the 32-bit and the
# 64-bit test program, under Wine in a prefix of its own, with no display
# (neither the test program nor the GUI probe opens a window).
#
#   run.sh TEST32 PROBES32 TEST64 PROBES64
#
# TESTnn is services-test.exe of that width, PROBESnn the folder with the
# probe-gui.exe and probe-console.exe of the same width.
set -u
if [ $# -ne 4 ]; then
    echo "usage: $0 TEST32 PROBES32 TEST64 PROBES64" >&2
    exit 2
fi
. "$(dirname "$0")/../../../tools/wine-env.sh"
wine64=$AUTORUN_WINE64 wineserver=$AUTORUN_WINESERVER

# A skip is a line of its own and the exit code 77, which CTest takes for a
# skip (under CI a failure); no failure ends with 77. Both skips come before
# either half runs.
skip() {
    wine_skip "SKIPPED: $1"
}
[ -x "$wine64" ] && [ -x "$wineserver" ] || skip "wine64 is missing (tools/setup-debian installs it)"
root=$(cd "$(dirname "$0")/../../.." && pwd)
wine_32bit_half || exit 1
for file in "$1" "$2/probe-gui.exe" "$2/probe-console.exe" "$3" "$4/probe-gui.exe" "$4/probe-console.exe"; do
    [ -f "$file" ] || skip "$file is missing: build the win32 and win64 presets first"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/services-wine.XXXXXX") || exit 1
export WINEPREFIX=$work/prefix TMPDIR=$work/tmp WINEDEBUG=-all
unset DISPLAY
mkdir -p "$TMPDIR"
cleanup() {
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A limit that only a hang reaches; the whole run takes seconds.
if ! timeout 300 "$root/tools/wine-prefix" "$WINEPREFIX" >"$work/prefix.log" 2>&1; then
    cat "$work/prefix.log"
    echo "FAIL: the Wine prefix could not be made"
    exit 1
fi
# One server for both programs: a program started while the server of the
# one before is shutting down can fail to start at all.
if ! "$wineserver" -p60; then
    echo "FAIL: no persistent wineserver"
    exit 1
fi

# stdin from /dev/null: the console probe reads its standard input.
# Exit code 0 alone is no pass: a program that ended in the middle of a case
# ends with 0 too, so its closing line must count every case as passed.
run() {
    timeout --kill-after=10 300 "$wine64" "$(wine_windows_path "$2")" "$(wine_windows_path "$3")" </dev/null | tee "$work/run$1.txt"
    local code=${PIPESTATUS[0]}
    [ $code -eq 0 ] || echo "FAIL: the $1-bit test program ended with $code"
    if ! tr -d '\r' <"$work/run$1.txt" | grep -Eq "^end of the $1-bit run: ([1-9][0-9]*) cases, \1 passed, 0 failed\$"; then
        echo "FAIL: the $1-bit test program did not reach its end with every case passed"
        code=1
    fi
    return $code
}
status=0
if [ -n "$run32" ]; then
    run 32 "$1" "$2" || status=1
fi
run 64 "$3" "$4" || status=1
exit $status
