#!/usr/bin/env bash
# A signed copy of the shipped 32-bit program must still start: signed with a
# throwaway certificate, run under Wine in a prefix and on an Xvfb screen of
# its own, its 638x484 menu window must appear.
#   signed_starts.sh SOURCE_DIR EXE
set -u
source_dir=$1
exe=$2
wine=/usr/lib/wine/wine64

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIPPED: Xvfb or xdotool is missing"
    exit 0
fi
if [ ! -x "$wine" ] || [ ! -x /usr/lib/wine/wine ]; then
    echo "SKIPPED: 32-bit Wine is missing (wine64 and wine32)"
    exit 0
fi
if ! "$source_dir/tools/check-32bit" >/dev/null 2>&1; then
    echo "SKIPPED: this kernel runs no 32-bit programs"
    exit 0
fi
if [ ! -f "$exe" ]; then
    echo "FAIL: $exe is missing; build the win32 preset first"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/signed-starts.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/disc"
xvfb_pid=""
cleanup() {
    /usr/lib/wine/wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$source_dir/tests/exe/make_test_certificate.sh" "$work" "Tervalon test publisher" "secret" || exit 1
cp "$exe" "$work/disc/autorun.exe"
if ! AUTORUN_SIGN_PKCS12="$work/Tervalon test publisher.p12" AUTORUN_SIGN_PASSWORD=secret \
        "$source_dir/tools/sign-program" "$work/disc/autorun.exe"; then
    echo "FAIL: the copy could not be signed"
    exit 1
fi

echo "Making a Wine prefix"
(unset DISPLAY; "$wine" wineboot -i >/dev/null 2>&1; /usr/lib/wine/wineserver -w)
# Wine's bitmap fonts give the dialog its Windows size; unmanaged windows
# are exactly the program's window, frame included.
cp /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
/usr/lib/wine/wineserver -w

# Xvfb picks a free display itself and writes its number once it listens.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

(cd "$work/disc" && exec "$wine" autorun.exe) >/dev/null 2>&1 &
window=""
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --class autorun.exe 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "FAIL: the signed program showed no window within a minute"
    exit 1
fi
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
if [ "$size" != "638x484" ]; then
    echo "FAIL: the signed program's window is $size, not the menu's 638x484"
    exit 1
fi
echo "ok: the signed 32-bit program started under Wine and showed its 638x484 menu window"
