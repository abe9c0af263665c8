#!/usr/bin/env bash
# The README's command for showing the menu, as a newcomer without a display
# runs it: it must bring the window up and save a screenshot that shows it.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tools/wine-env.sh"
if ! command -v Xvfb >/dev/null || [ ! -x "$AUTORUN_WINE64" ]; then
    echo "RUN-MENU CHECK SKIPPED: wine64 or Xvfb is missing"
    exit 0
fi
# The menu it shows is the shipped 32-bit program.
if ! problem=$("$root/tools/check-32bit"); then
    echo "RUN-MENU CHECK SKIPPED: $problem"
    exit 0
fi
if [ ! -x "$AUTORUN_WINE32" ]; then
    echo "RUN-MENU CHECK SKIPPED: wine32 is not installed ($AUTORUN_WINE32)"
    exit 0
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
echo "ok: tools/run-menu showed the menu and saved build/menu.png"
