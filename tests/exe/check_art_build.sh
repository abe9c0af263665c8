#!/usr/bin/env bash
# The road of a publisher's own pictures, with a second picture set made here:
# res/'s pictures with every palette colour inverted, so that each differs
# from its placeholder on screen, and an icon of three sizes in inverted
# colours. The set must pass tools/check-art; tools/make-disc --art builds
# the program from it in a folder of its own and puts that program on the
# image; a second build from it is the same byte for byte; the program
# carries exactly those pictures and that icon; and under Wine the menu
# window shows exactly those pictures, pixel for pixel, in every state (the
# menu window cases of the Wine suite, run against this program and folder).
#   check_art_build.sh SOURCE_DIR CHECK_RESOURCES WINE_TESTS [ART_DIR]
# Given ART_DIR, a publisher's own folder, it takes that instead and runs
# every 32-bit case of the Wine suite's menu against the program built from it.
set -u
source_dir=$1
check_resources=$2
wine_tests=$3
. "$source_dir/tools/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/art-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

if [ -n "${4:-}" ]; then
    set=$(realpath "$4")
    cases='Menu/*/win32'
else
    set="$work/other pictures"
    cases='Menu/MenuWindow.*/win32'
    mkdir -p "$set"
    cp "$source_dir"/res/*.bmp "$set"
    # Every palette entry's red, green and blue inverted; the 40-byte header
    # gives the depth and the number of entries.
    for picture in "$set"/*.bmp; do
        perl -0777 -i -pe 'my ($bits, $used) = unpack("x28 v x16 V", $_);
            for my $entry (0 .. ($used || 1 << $bits) - 1) { substr($_, 54 + 4 * $entry, 3) ^= "\xff" x 3 }' "$picture"
        cmp -s "$picture" "$source_dir/res/${picture##*/}" && fail "${picture##*/} was not recoloured"
    done
    convert "$source_dir/res/appicon.ico" -negate -define icon:auto-resize=48,32,16 "$set/appicon.ico" ||
        fail "ImageMagick could not make the icon"
fi

said=$("$source_dir/tools/check-art" "$set" 2>&1)
[ $? -eq 0 ] && [ -z "$said" ] && echo "ok: tools/check-art passes $set" ||
    fail "tools/check-art refuses $set: $said"

export SOURCE_DATE_EPOCH=1700000000
if ! "$source_dir/tools/make-disc" --art "$set" --build "$work/first" --out "$work/disc" >"$work/log" 2>&1; then
    cat "$work/log"
    fail "make-disc --art failed with a folder that passes the check"
    exit 1
fi
program="$work/first/autorun.exe"
if cmp -s "$program" "$work/disc/autorun.exe" && grep -q "  autorun.exe$" "$work/disc/SHA256SUMS" &&
        [ -s "$work/disc/TERVALON.iso" ]; then
    echo "ok: make-disc --art built the program in its own folder and put it on the image"
else
    fail "the image's autorun.exe is not the program built from the folder"
fi

echo "Building from the same folder again in $work/second"
if (cd "$source_dir" && cmake --preset win32 -B "$work/second" -DAUTORUN_ART_DIR="$set" >"$work/log" 2>&1 &&
        cmake --build "$work/second" --target autorun -j2 >>"$work/log" 2>&1); then
    cmp -s "$program" "$work/second/autorun.exe" &&
        echo "ok: two builds from the folder are the same byte for byte" ||
        fail "two builds from the folder differ: $(cmp "$program" "$work/second/autorun.exe")"
else
    cat "$work/log"
    fail "the second build from the folder failed"
fi

if "$check_resources" --art "$set" "$source_dir/res" "$program" >"$work/log"; then
    echo "ok: the program carries the folder's pictures and icon, byte for byte"
else
    grep FAIL "$work/log"
    fail "the program does not carry the folder's pictures and icon"
fi

# The Wine suite compares the window with the pictures of AUTORUN_WINE_RES_DIR.
# A skip is its line and exit code 77 (under CI a failure), and only when
# nothing above failed.
if [ ! -x "$wine_tests" ]; then
    [ $status -eq 0 ] || exit $status
    wine_skip "SKIPPED: the Wine cases: $wine_tests was not built (see the wine_e2e test)"
fi
AUTORUN_WINE_EXE32="$program" AUTORUN_WINE_RES_DIR="$set" "$wine_tests" --gtest_filter="$cases" >"$work/log" 2>&1
code=$?
skipped=$(grep -E -m1 "^(WINE SUITE|32-BIT WINE CASES) SKIPPED: " "$work/log")
if [ $code -eq 77 ] || { [ $code -eq 0 ] && [ -n "$skipped" ]; }; then
    [ $status -eq 0 ] || exit $status
    wine_skip "SKIPPED: the Wine cases: ${skipped#*SKIPPED: }"
elif [ $code -ne 0 ]; then
    cat "$work/log"
    fail "under Wine the program built from the folder does not show its pictures or does not behave"
elif grep -q "^\[  PASSED  \] [1-9][0-9]* tests\?\.$" "$work/log" && ! grep -q "^\[  SKIPPED \]" "$work/log"; then
    grep "^\[       OK \]" "$work/log"
    echo "ok: under Wine the menu window shows the folder's pictures, pixel for pixel, in every state"
else
    cat "$work/log"
    fail "the Wine cases ($cases) did not run"
fi
exit $status
