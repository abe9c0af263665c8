#!/usr/bin/env bash
# The README's commands for showing the menu, as a newcomer without a display
# runs them: tools/run-menu on the sample disc, and with --image on a disc
# image mounted as D:. Each must bring the window up and save a screenshot
# that shows it; the image must be the CD-ROM drive D: the menu starts from,
# read-only, and unmounted afterwards.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tools/wine-env.sh"
if ! command -v Xvfb >/dev/null || [ ! -x "$AUTORUN_WINE64" ]; then
    echo "RUN-MENU CHECK SKIPPED: wine64 or Xvfb is missing"
    exit 77
fi
# The menu it shows is the shipped 32-bit program.
if ! problem=$("$root/tools/check-32bit"); then
    echo "RUN-MENU CHECK SKIPPED: $problem"
    exit 77
fi
if [ ! -x "$AUTORUN_WINE32" ]; then
    echo "RUN-MENU CHECK SKIPPED: wine32 is not installed ($AUTORUN_WINE32)"
    exit 77
fi

fail() {
    echo "FAIL: $*"
    exit 1
}

# The window's Exit button is dark red wherever the installation state.
expect_screenshot() {
    local colours
    colours=$(convert "$root/build/menu.png" -crop 128x96+684+491 +repage -unique-colors txt:- | grep -c '#7B2121')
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

# A disc image of its own, told apart by what its English setup.exe holds,
# named by a path relative to another folder. The loader is wrapped to note
# what the menu's start found: its folder, drive D: and the mounts there.
# Its language folders are the ones tools/make-disc demands, read from its list.
mkdir -p "$work/content" "$work/elsewhere"
eval "$(grep -m1 '^languages=(' "$root/tools/make-disc")"
for language in "${languages[@]}"; do
    mkdir -p "$work/content/$language"
    echo "setup of $language" >"$work/content/$language/setup.exe"
done
"$root/tools/make-disc" --no-build --content "$work/content" --out "$work/image" >"$work/make-disc.log" 2>&1 ||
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
echo "ok: tools/run-menu showed the menu from the sample disc and from disc images, and saved build/menu.png"
