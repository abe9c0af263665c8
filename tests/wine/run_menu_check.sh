#!/usr/bin/env bash
# The README's commands for showing the menu, as a newcomer without a display
# runs them: tools/run-menu on the sample disc, also at 144 dpi, and with
# --image on a disc image mounted as D:. Each must bring the window up and
# save a screenshot that shows it; the image must be the CD-ROM drive D: the
# menu starts from, read-only, and unmounted afterwards. On a disc without the
# menu it must fail.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tools/wine-env.sh"
if ! command -v Xvfb >/dev/null || [ ! -x "$AUTORUN_WINE64" ]; then
    wine_skip "RUN-MENU CHECK SKIPPED: wine64 or Xvfb is missing"
fi
# The menu it shows is the shipped 32-bit program.
wine_require_32bit "RUN-MENU CHECK SKIPPED: "

fail() {
    echo "FAIL: $*"
    exit 1
}

# The window stands out from the black screen by its light frame, so the
# screenshot trimmed of that black is the window: 638x484, wherever it stands,
# with the Exit button, dark red whatever the installation state, at 3,3 of
# the frame plus its place in the client area.
expect_screenshot() {
    local width height left top colours
    [ -f "$root/build/menu.png" ] || fail "no build/menu.png after $1"
    read -r width height left top < <(convert "$root/build/menu.png" -trim -format '%w %h %X %Y\n' info:)
    [ "${width}x$height" = 638x484 ] || fail "the window in build/menu.png is ${width}x$height, not 638x484, after $1"
    colours=$(convert "$root/build/menu.png" -crop "128x96+$((left + 491))+$((top + 349))" +repage -unique-colors txt:- |
        grep -c '#7B2121')
    [ "$colours" -eq 1 ] || fail "build/menu.png does not show the menu's Exit button after $1"
}

rm -f "$root/build/menu.png"
env -u DISPLAY "$root/tools/run-menu" || fail "tools/run-menu failed"
expect_screenshot "tools/run-menu"

work=$(mktemp -d "${TMPDIR:-/tmp}/run-menu-check.XXXXXX") || exit 1
folder=""
cleanup() {
    # A mount that the command under test left behind.
    if [ -n "$folder" ] && findmnt -n --mountpoint "$folder" >/dev/null; then
        fusermount -u -z "$folder"
        rmdir "$folder"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# At another font scale: the menu starts with the prefix at 144 dpi, in both
# places Windows keeps it, and the prefix is at 96 dpi again afterwards.
cat >"$work/dpi-loader" <<EOF
#!/bin/sh
if [ "\$1" = 'D:\\autorun.exe' ]; then
    for key in 'HKCU\\Control Panel\\Desktop' 'HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts'; do
        "$AUTORUN_WINE64" reg query "\$key" /v LogPixels
    done >"$work/dpi.log" 2>&1
fi
exec "$AUTORUN_WINE64" "\$@"
EOF
chmod +x "$work/dpi-loader"
# The LogPixels value that a section of one of the menu prefix's .reg files keeps.
saved_dpi() {
    SECTION="[$2]" awk 'index($0, ENVIRON["SECTION"]) == 1 { inside = 1; next } /^\[/ { inside = 0 }
                        inside && sub(/^"LogPixels"=/, "") { print }' "$root/build/menu-prefix/$1"
}
rm -f "$root/build/menu.png"
env -u DISPLAY AUTORUN_WINE64="$work/dpi-loader" "$root/tools/run-menu" --dpi 144 || fail "tools/run-menu --dpi 144 failed"
expect_screenshot "tools/run-menu --dpi 144"
[ "$(grep -c 'REG_DWORD *0x90' "$work/dpi.log")" -eq 2 ] ||
    fail "the menu did not start at 144 dpi: $(cat "$work/dpi.log" 2>/dev/null)"
[ "$(saved_dpi user.reg 'Control Panel\\Desktop')" = dword:00000060 ] &&
    [ "$(saved_dpi system.reg 'System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts')" = dword:00000060 ] ||
    fail "tools/run-menu --dpi 144 left the prefix at another font scale than 96 dpi"

# A disc image of its own, told apart by what its English setup.exe holds,
# named by a path relative to another folder. The loader is wrapped to note
# what the menu's start found: its folder, drive D: and the mounts there.
# Its language folders are the ones tools/make-disc demands, the program's.
mkdir -p "$work/content" "$work/elsewhere"
language_list=$("$root/tools/language-folders") || fail "tools/language-folders failed"
mapfile -t languages <<<"$language_list"
for language in "${languages[@]}"; do
    mkdir -p "$work/content/$language"
    echo "setup of $language" >"$work/content/$language/setup.exe"
done
"$root/tools/make-disc" --no-build --unsigned --content "$work/content" --out "$work/image" >"$work/make-disc.log" 2>&1 ||
    fail "tools/make-disc could not make the test image: $(cat "$work/make-disc.log")"
cat >"$work/loader" <<EOF
#!/bin/sh
if [ "\$1" = 'D:\\autorun.exe' ]; then
    { echo "folder=\$(pwd)"; echo "d=\$(readlink "\$WINEPREFIX/dosdevices/d:")"
      echo "setup=\$(cat English/setup.exe)"
      echo "mount=\$(findmnt -n -o FSTYPE,OPTIONS --mountpoint "\$(pwd)")"; } >"$work/start.log"
fi
exec "$AUTORUN_WINE64" "\$@"
EOF
chmod +x "$work/loader"
rm -f "$root/build/menu.png"
(cd "$work/elsewhere" && env -u DISPLAY AUTORUN_WINE64="$work/loader" "$root/tools/run-menu" --image ../image/TERVALON.iso) ||
    fail "tools/run-menu --image FILE failed"
expect_screenshot "tools/run-menu --image FILE"
[ -s "$work/start.log" ] || fail "tools/run-menu --image did not start D:\\autorun.exe"
start=$(cat "$work/start.log")
folder=$(sed -n 's/^folder=//p' "$work/start.log")
case "$folder" in "$root"/build/*) ;; *) fail "the menu started in $folder, not a mount point under build/: $start" ;; esac
[ "$(sed -n 's/^d=//p' "$work/start.log")" = "$folder" ] || fail "D: is not the folder the menu started in: $start"
grep -qxF 'setup=setup of English' "$work/start.log" || fail "the image given is not on D:: $start"
grep -qE '^mount=fuse[^ ]* +ro(,|$)' "$work/start.log" || fail "the image is not mounted read-only through FUSE: $start"
grep -qF '"d:"="cdrom"' "$root/build/menu-prefix/system.reg" || fail "D: is not a CD-ROM drive of the menu's prefix"
! findmnt -n --mountpoint "$folder" >/dev/null || fail "the image is still mounted at $folder"
[ ! -e "$folder" ] || fail "the mount point $folder is left behind"

# The default image, made when missing.
rm -f "$root/build/menu.png"
env -u DISPLAY "$root/tools/run-menu" --image || fail "tools/run-menu --image failed"
expect_screenshot "tools/run-menu --image"
[ -f "$root/build/disc/TERVALON.iso" ] || fail "tools/run-menu --image made no build/disc/TERVALON.iso"

# A disc whose autorun.exe is another program, one that shows nothing and
# ends: the command must fail, say why, and leave no build/menu.png.
mkdir -p "$work/other-build"
cp "$root/build/win32/inputs.sha256" "$work/other-build/" &&
    cp "$root/build/win32/tests/wine/helpers/probe-gui.exe" "$work/other-build/autorun.exe" ||
    fail "no probe program to stand in for the menu; build the win32 preset"
"$root/tools/make-disc" --no-build --unsigned --build "$work/other-build" --content "$work/content" --out "$work/other-image" \
    >"$work/make-disc.log" 2>&1 || fail "tools/make-disc could not make the image without a menu: $(cat "$work/make-disc.log")"
if (cd "$work/elsewhere" && env -u DISPLAY "$root/tools/run-menu" --image ../other-image/TERVALON.iso) >"$work/other.log" 2>&1; then
    fail "tools/run-menu succeeded on a disc whose autorun.exe is not the menu: $(tail -n 3 "$work/other.log")"
fi
grep -q '^run-menu: D:\\autorun.exe ended, with exit code [0-9]*, without showing the menu' "$work/other.log" ||
    fail "tools/run-menu did not say why it failed: $(tail -n 3 "$work/other.log")"
[ ! -e "$root/build/menu.png" ] || fail "tools/run-menu saved build/menu.png although the menu did not show"

# One whose autorun.exe shows a message box and waits: a window, but never
# the menu's picture. The sample product is such a program; the limit is
# shortened so that the case does not wait the usual minute.
cp "$root/build/win32/tools/sample-disc/tervalon.exe" "$work/other-build/autorun.exe" ||
    fail "no sample product to stand in for the menu; build the win32 preset"
rm -rf "$work/other-image"
"$root/tools/make-disc" --no-build --unsigned --build "$work/other-build" --content "$work/content" --out "$work/other-image" \
    >"$work/make-disc.log" 2>&1 || fail "tools/make-disc could not make the image with a message box: $(cat "$work/make-disc.log")"
if (cd "$work/elsewhere" && env -u DISPLAY AUTORUN_RUN_MENU_SECONDS=10 "$root/tools/run-menu" --image ../other-image/TERVALON.iso) \
    >"$work/box.log" 2>&1; then
    fail "tools/run-menu succeeded on a disc whose autorun.exe shows a message box: $(tail -n 3 "$work/box.log")"
fi
grep -q '^run-menu: the window of D:\\autorun.exe showed no menu picture within 10 s' "$work/box.log" ||
    fail "tools/run-menu did not say why it failed on the message box: $(tail -n 3 "$work/box.log")"
[ ! -e "$root/build/menu.png" ] || fail "tools/run-menu saved build/menu.png although a message box showed"
[ -s "$root/build/menu-failed.png" ] || fail "tools/run-menu kept no picture of the screen it failed on"

echo "ok: tools/run-menu showed the menu from the sample disc, at 144 dpi and from disc images, saved build/menu.png," \
    "and failed on discs without the menu"
