#!/usr/bin/env bash
# The shipped program is 32-bit, and the other Wine tests leave their 32-bit
# half out where this kernel runs no 32-bit code. This test says so on its
# own, with the reason: it passes where the 32-bit program can run under
# Wine here, skips only where the kernel runs no 32-bit code (under CI a
# failure), and fails on anything else: a check that could not run (its
# test program not written, not allowed to start, out of time) or a missing
# wine32.
set -u
. "$(dirname "$0")/../../tools/wine-env.sh"
[ -x "$AUTORUN_WINE64" ] || wine_skip "SKIPPED: wine64 is missing (tools/setup-debian installs it)"
wine_require_32bit "SKIPPED: "
echo "ok: this kernel runs 32-bit programs and 32-bit Wine is installed: the shipped program is tested under Wine"
