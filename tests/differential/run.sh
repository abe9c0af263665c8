#!/usr/bin/env bash
# The differential check: the same worlds through the host substitute and,
# under Wine, through each Windows build, one Wine process per build, with no
# display. The 32-bit build runs in code page 932 (a Japanese locale, where a
# trail byte can equal the backslash), the 64-bit one in 1252.
#
#   run.sh HOST_SIDE WIN32_FOLDER WIN64_FOLDER
#
# WINnn_FOLDER holds differential-test.exe, differential-module.dll and
# differential-program.exe of that width. AUTORUN_DIFFERENTIAL_WORLDS (3000)
# worlds go through each build, from AUTORUN_DIFFERENTIAL_FIRST, or else from
# a first world that the checked-out commit gives, so that each commit brings
# new worlds. Every world runs on both sides; a crash, a hang or anything a
# world leaves behind fails, as do fewer compared worlds than
# AUTORUN_DIFFERENTIAL_MINIMUM percent (85) in a code page. A disagreement
# names its world, which the same numbers make again:
#   AUTORUN_DIFFERENTIAL_FIRST=N AUTORUN_DIFFERENTIAL_WORLDS=1 AUTORUN_DIFFERENTIAL_MINIMUM=0 run.sh ...
# AUTORUN_DIFFERENTIAL_KEEP=DIR keeps the Windows side's records there
# (wine32.txt, wine64.txt), which HOST_SIDE FIRST COUNT CODE_PAGE RECORD
# compares again without Wine.
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 HOST_SIDE WIN32_FOLDER WIN64_FOLDER" >&2
    exit 2
fi
host_side=$1
count=${AUTORUN_DIFFERENTIAL_WORLDS:-3000}
minimum=${AUTORUN_DIFFERENTIAL_MINIMUM:-85}
. "$(dirname "$0")/../../tools/wine-env.sh"
wine64=$AUTORUN_WINE64 wineserver=$AUTORUN_WINESERVER
root=$(cd "$(dirname "$0")/../.." && pwd)
# The commit's first seven hexadecimal digits: below 2^28, so that the
# numbers fit the Windows side's 32-bit unsigned long.
if [ -n "${AUTORUN_DIFFERENTIAL_FIRST:-}" ]; then
    first=$AUTORUN_DIFFERENTIAL_FIRST
    echo "first world $first, as given"
elif commit=$(git -C "$root" rev-parse HEAD 2>/dev/null); then
    first=$((16#${commit:0:7}))
    echo "first world $first, from commit ${commit:0:12}"
else
    first=0
    echo "first world 0: no commit to take it from"
fi
echo "again: AUTORUN_DIFFERENTIAL_FIRST=$first AUTORUN_DIFFERENTIAL_WORLDS=$count $0 $*"
# A skip comes before anything has run, so no failure can hide behind it.
skip() {
    wine_skip "SKIPPED: $1"
}
[ -x "$wine64" ] && [ -x "$wineserver" ] || skip "wine64 is missing (tools/setup-debian installs it)"
wine_32bit_half || exit 1
for file in "$host_side" "$2/differential-test.exe" "$2/differential-module.dll" "$2/differential-program.exe" \
    "$3/differential-test.exe" "$3/differential-module.dll" "$3/differential-program.exe"; do
    [ -f "$file" ] || skip "$file is missing: build the host, win32 and win64 presets first"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/differential-wine.XXXXXX") || exit 1
export WINEPREFIX=$work/prefix TMPDIR=$work/tmp WINEDEBUG=-all
unset DISPLAY
mkdir -p "$TMPDIR" "$work/disc" "$work/share" "$work/locales"
cleanup() {
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The two locales, built here: a machine may have neither installed, and
# without its locale Wine mangles every name outside ASCII.
for locale in ja_JP en_US; do
    localedef -i "$locale" -f UTF-8 "$work/locales/$locale.UTF-8" >"$work/localedef.log" 2>&1
    if [ ! -d "$work/locales/$locale.UTF-8" ]; then
        cat "$work/localedef.log"
        echo "FAIL: localedef could not build $locale.UTF-8"
        exit 1
    fi
done
# A limit that only a hang reaches.
if ! timeout 300 "$root/tools/wine-prefix" "$WINEPREFIX" >"$work/prefix.log" 2>&1; then
    cat "$work/prefix.log"
    echo "FAIL: the Wine prefix could not be made"
    exit 1
fi
# D: is the disc drive of the worlds, a scratch folder.
ln -sfn "$work/disc" "$WINEPREFIX/dosdevices/d:"
# \\server\share is the share, a scratch folder too.
mkdir -p "$WINEPREFIX/dosdevices/unc/server"
ln -sfn "$work/share" "$WINEPREFIX/dosdevices/unc/server/share"
if ! "$wineserver" -p60; then
    echo "FAIL: no persistent wineserver"
    exit 1
fi

# The Windows side's record is complete only with its closing line, which the
# host side checks along with every world.
run() {
    local width=$1 locale=$3 codepage=$4 began=$SECONDS
    local test module program
    test=$(wine_windows_path "$2/differential-test.exe")
    module=$(wine_windows_path "$2/differential-module.dll")
    program=$(wine_windows_path "$2/differential-program.exe")
    echo "== $width-bit build, code page $codepage, $count worlds from $first"
    (cd "$work/disc" && LC_ALL=$locale LOCPATH=$work/locales timeout --kill-after=10 3600 "$wine64" \
        "$test" "$first" "$count" "$codepage" "$module" "$program" </dev/null >"$work/wine$width.txt")
    local code=$?
    echo "Wine side: ended with $code after $((SECONDS - began)) s"
    if [ -n "${AUTORUN_DIFFERENTIAL_KEEP:-}" ]; then
        mkdir -p "$AUTORUN_DIFFERENTIAL_KEEP" && cp "$work/wine$width.txt" "$AUTORUN_DIFFERENTIAL_KEEP/"
    fi
    "$host_side" "$first" "$count" "$codepage" "$work/wine$width.txt" "$minimum"
    local compared=$?
    if [ $code -ne 0 ]; then
        echo "FAIL: the $width-bit test program ended with $code"
        tail -n 5 "$work/wine$width.txt"
        return 1
    fi
    return $compared
}
status=0
if [ -n "$run32" ]; then
    run 32 "$2" ja_JP.UTF-8 932 || status=1
fi
run 64 "$3" en_US.UTF-8 1252 || status=1
exit $status
