#!/usr/bin/env bash
# A signed copy of the shipped 32-bit program must still start: signed with a
# throwaway certificate, from its PKCS#12 file or through a software PKCS#11
# token holding its key, run under Wine in a prefix and on an Xvfb screen of
# its own, its 638x484 menu window must appear.
#   signed_starts.sh SOURCE_DIR EXE [pkcs12|pkcs11]
set -u
source_dir=$1
exe=$2
road=${3:-pkcs12}
. "$source_dir/tools/wine-env.sh"

# A skip is a line of its own and the exit code 77, which CTest takes for a
# skip (under CI a failure); nothing else ends with 77.
skip() {
    wine_skip "SKIPPED: $1"
}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || skip "Xvfb or xdotool is missing"
[ -x "$AUTORUN_WINE64" ] || skip "wine64 is missing (tools/setup-debian installs it)"
wine_require_32bit "SKIPPED: "
if [ ! -f "$exe" ]; then
    echo "FAIL: $exe is missing; build the win32 preset first"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/signed-starts.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/disc"
xvfb_pid=""
cleanup() {
    "$AUTORUN_WINESERVER" -k 2>/dev/null
    "$AUTORUN_WINESERVER" -w 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$source_dir/tests/exe/make_test_certificate.sh" "$work" "Tervalon test publisher" "secret" || exit 1
p12="$work/Tervalon test publisher.p12"
cp "$exe" "$work/disc/autorun.exe"
case "$road" in
    pkcs12) signed() { AUTORUN_SIGN_PKCS12="$p12" AUTORUN_SIGN_PASSWORD=secret "$source_dir/tools/sign-program" "$1"; } ;;
    pkcs11)
        "$source_dir/tests/exe/make_test_token.sh" "$work/token" "$p12" secret 1357 || exit 1
        signed() {
            SOFTHSM2_CONF="$work/token/softhsm2.conf" AUTORUN_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so \
                AUTORUN_SIGN_PKCS11_KEY="pkcs11:token=tervalon;object=publisher;type=private" \
                AUTORUN_SIGN_PKCS11_CERT="pkcs11:token=tervalon;object=publisher;type=cert" \
                AUTORUN_SIGN_PASSWORD=1357 "$source_dir/tools/sign-program" "$1"
        } ;;
    *) echo "FAIL: no signing road $road"; exit 1 ;;
esac
if ! signed "$work/disc/autorun.exe"; then
    echo "FAIL: the copy could not be signed ($road)"
    exit 1
fi

echo "Making a Wine prefix"
"$source_dir/tools/wine-prefix" "$WINEPREFIX" || { echo "FAIL: the Wine prefix could not be made"; exit 1; }

if ! wine_start_xvfb; then
    echo "FAIL: Xvfb did not start"
    exit 1
fi

(cd "$work/disc" && exec "$AUTORUN_WINE64" autorun.exe) >/dev/null 2>&1 &
if ! window=$(wine_wait_for_menu 60); then
    echo "FAIL: the signed program showed no window within a minute"
    exit 1
fi
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
if [ "$size" != "638x484" ]; then
    echo "FAIL: the signed program's window is $size, not the menu's 638x484"
    exit 1
fi
echo "ok: the 32-bit program signed ($road) started under Wine and showed its 638x484 menu window"
