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

# A skip: its line, then the exit code 77, which CTest takes for a skip.
# Under CI (CI=true) nothing may go untested, so there the same line is
# followed by a failure instead.
wine_skip() {
    echo "$1"
    if [ "${CI:-}" = true ]; then
        echo "FAIL: under CI a skip is a failure (CI=true)"
        exit 1
    fi
    exit 77
}

# Whether the shipped 32-bit program can run here: returns 0 when it can,
# 3 with the reason in wine32_problem where tools/check-32bit finds that the
# kernel runs no 32-bit code (the one reason to leave it untested), and 1,
# having said why, on anything else: a check that could not run, or a
# missing wine32 where the kernel runs 32-bit code, is a failure of the
# machine or the setup.
wine_check_32bit() {
    local code
    wine32_problem=$("$(dirname "${BASH_SOURCE[0]}")/check-32bit")
    code=$?
    [ $code -eq 3 ] && return 3
    if [ $code -ne 0 ]; then
        echo "FAIL: ${wine32_problem:-tools/check-32bit ended with $code}"
        return 1
    fi
    if [ ! -x "$AUTORUN_WINE32" ]; then
        echo "FAIL: 32-bit Wine is missing (package wine32:i386) although the kernel runs 32-bit programs"
        return 1
    fi
    return 0
}

# Sets run32 to "yes" when the 32-bit half of a test can run. Where the
# kernel runs no 32-bit code the half is left out, with the reason, and
# under CI that fails; any other problem fails.
wine_32bit_half() {
    run32=""
    wine_check_32bit
    case $? in
        0) run32=yes ;;
        3) echo "32-bit half left out: $wine32_problem"
           if [ "${CI:-}" = true ]; then
               echo "FAIL: under CI the 32-bit half may not be left out (CI=true)"
               return 1
           fi ;;
        *) return 1 ;;
    esac
}

# For a test of the 32-bit program alone: returns when it can run, skips
# with the given start of the skip line and the reason where the kernel runs
# no 32-bit code, and exits with a failure on any other problem.
wine_require_32bit() {
    wine_check_32bit
    case $? in
        0) ;;
        3) wine_skip "$1$wine32_problem" ;;
        *) exit 1 ;;
    esac
}

# A Unix path as Windows programs see it: Z: is the Unix root in every prefix.
wine_windows_path() {
    local path
    path=$(realpath "$1")
    echo "Z:${path//\//\\}"
}
