#!/usr/bin/env bash
# Sourced by the commands and checks that run Wine from the shell; run, it
# prints the three loaders as NAME=PATH lines, for programs that cannot
# source it (the Wine tests' harness).
#
# The Wine loaders, named here and nowhere else. Debian's wine64 and wine32
# packages put them in /usr/lib/wine and put no wine command on PATH; the
# 64-bit loader hands a 32-bit program to the 32-bit one by itself. Each can
# be overridden from the environment.
: "${AUTORUN_WINE64:=/usr/lib/wine/wine64}"
: "${AUTORUN_WINE32:=/usr/lib/wine/wine}"
: "${AUTORUN_WINESERVER:=/usr/lib/wine/wineserver}"
export AUTORUN_WINE64 AUTORUN_WINE32 AUTORUN_WINESERVER
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    printf '%s\n' "AUTORUN_WINE64=$AUTORUN_WINE64" "AUTORUN_WINE32=$AUTORUN_WINE32" \
        "AUTORUN_WINESERVER=$AUTORUN_WINESERVER"
    exit 0
fi

# Starts a private Xvfb screen, 1024x768 in 24-bit colour, on a display
# number that Xvfb picks itself, and exports DISPLAY once it listens. Sets
# xvfb_pid for the caller's clean-up.
wine_start_xvfb() {
    local number=""
    exec {xvfb_fd}< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
    xvfb_pid=$!
    # The number comes once the display takes clients; only a hang takes 60 s.
    read -r -t 60 number <&"$xvfb_fd" || true
    [ -n "$number" ] || return 1
    export DISPLAY=":$number"
}

# Waits for a visible window of class autorun.exe and prints its X id; fails
# when none comes within the given seconds.
wine_wait_for_menu() {
    local windows
    windows=$(timeout "$1" xdotool search --sync --onlyvisible --class autorun.exe 2>/dev/null) || return 1
    echo "${windows%%$'\n'*}"
}

# Sets run32 to "yes" when the 32-bit half of a test can run. Where the
# kernel runs no 32-bit code the half is left out, with the reason; where it
# does, a missing wine32 is a failure of the setup, not a skip, and this
# fails.
wine_32bit_half() {
    local problem
    run32=""
    if ! problem=$("$(dirname "${BASH_SOURCE[0]}")/check-32bit"); then
        echo "32-bit half left out: $problem"
        return 0
    fi
    if [ ! -x "$AUTORUN_WINE32" ]; then
        echo "FAIL: 32-bit Wine is missing (package wine32:i386) although the kernel runs 32-bit programs"
        return 1
    fi
    run32=yes
}

# A Unix path as Windows programs see it: Z: is the Unix root in every prefix.
wine_windows_path() {
    local path
    path=$(realpath "$1")
    echo "Z:${path//\//\\}"
}
