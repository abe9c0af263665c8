#!/usr/bin/env bash
# The road of a publisher's own pictures, with the pictures as artists
# deliver them, made here by tests/exe/make_artist_set.sh: res/'s pictures
# with every colour inverted, so that each differs from its placeholder on
# screen, as PNG and as BMPs of many forms, some named in capitals, and an
# icon of three sizes. tools/make-disc --art converts them in the build
# folder, says what it converted, and builds the program from the converted
# pictures, which hold exactly the artist's pixels, and puts it on the image;
# a second build from the folder is the same byte for byte; the program
# carries exactly the converted pictures and the icon; and under Wine the
# menu window shows exactly those pictures, pixel for pixel, in every state
# (the menu window cases of the Wine suite, run against this program and the
# converted folder).
#   check_art_build.sh SOURCE_DIR CHECK_RESOURCES WINE_TESTS [ART_DIR]
# Given ART_DIR, a publisher's own folder, it takes that instead and runs
# every 32-bit case of the Wine suite's menu against the program built from it.
set -u
source_dir=$1
check_resources=$2
wine_tests=$3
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
    set="$work/artist pictures"
    cases='Menu/MenuWindow.*/win32'
    "$source_dir/tests/exe/make_artist_set.sh" "$source_dir" "$set" || fail "the artist's pictures could not be made"
fi

said=$("$source_dir/tools/convert-art" "$set" 2>&1)
[ $? -eq 0 ] && [ -z "$said" ] && echo "ok: tools/convert-art takes $set" ||
    fail "tools/convert-art refuses $set: $said"

export SOURCE_DATE_EPOCH=1700000000
if ! "$source_dir/tools/make-disc" --art "$set" --build "$work/first" --out "$work/disc" >"$work/log" 2>&1; then
    cat "$work/log"
    fail "make-disc --art failed with a folder that converts"
    exit 1
fi
program="$work/first/autorun.exe"
converted="$work/first/art"
if cmp -s "$program" "$work/disc/autorun.exe" && grep -q "  autorun.exe$" "$work/disc/SHA256SUMS" &&
        [ -s "$work/disc/TERVALON.iso" ]; then
    echo "ok: make-disc --art built the program in its own folder and put it on the image"
else
    fail "the image's autorun.exe is not the program built from the folder"
fi
sed -n '/^The menu.s pictures from/,/^The menu in each state/p; /^Warning: /p' "$work/log"
if [ -z "${4:-}" ]; then
    report=(
        'background.bmp: converted from BMP (is 24-bit, without a palette) to an 8-bit bitmap of 200 colours'
        'play_off.png: converted from PNG to an 8-bit bitmap of 2 colours, as play_off.bmp'
        'play.bmp: converted from BMP (has a 124-byte header (version 5), is compressed (RLE8)) to an 8-bit bitmap of 2 colours'
        'play_hot.bmp: taken as it is'
        'install.bmp: converted from BMP (stores its rows top-down (negative height)) to an 8-bit bitmap of 2 colours'
        'install_hot.bmp: converted from BMP (is compressed (RLE8)) to an 8-bit bitmap of 3 colours'
        'uninstall.bmp: converted from BMP (is 1-bit) to an 8-bit bitmap of 2 colours'
        'uninstall_off.bmp: taken as it is'
        'uninstall_hot.bmp: taken as it is'
        'EXIT.BMP: taken as it is, as exit.bmp'
        'EXIT_HOT.PNG: converted from PNG to an 8-bit bitmap of 3 colours, as exit_hot.bmp'
        'APPICON.ICO: taken as it is, as appicon.ico'
    )
    missing=""
    for line in "${report[@]}"; do
        grep -qxF "  $line" "$work/log" || missing+=" \"$line\""
    done
    [ -z "$missing" ] && echo "ok: the build says what it converted and what it took as it was" ||
        fail "the build's report lacks$missing"
fi

# The converted pictures hold the artist's pixels, and not the placeholders'.
compared=0
while IFS= read -r picture; do
    compared=$((compared + 1))
    name=$(tr 'A-Z' 'a-z' <<<"${picture##*/}")
    name=${name%.*}.bmp
    differ=$(compare -metric AE "$picture" "$converted/$name" null: 2>&1)
    [ "$differ" = 0 ] || fail "$converted/$name differs from ${picture##*/} in $differ pixels"
    [ -n "${4:-}" ] || [ "$(compare -metric AE "$source_dir/res/$name" "$converted/$name" null: 2>&1)" != 0 ] ||
        fail "$converted/$name shows what the placeholder shows"
done < <(find "$set" -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.png' \))
[ $compared -eq 11 ] || fail "$compared pictures in $set, not the menu's 11"
[ $status -eq 0 ] && echo "ok: the pictures the program is built from hold the artist's pixels"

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

if "$check_resources" --art "$converted" "$source_dir/res" "$program" >"$work/log"; then
    echo "ok: the program carries the converted pictures and the icon, byte for byte"
else
    grep FAIL "$work/log"
    fail "the program does not carry the converted pictures and the icon"
fi

# The Wine suite compares the window with the pictures of AUTORUN_WINE_RES_DIR,
# the converted ones.
# A skip is its line and exit code 77, and only when nothing above failed.
if [ ! -x "$wine_tests" ]; then
    [ $status -eq 0 ] || exit $status
    echo "SKIPPED: the Wine cases: $wine_tests was not built (see the wine_e2e test)"
    exit 77
fi
AUTORUN_WINE_EXE32="$program" AUTORUN_WINE_RES_DIR="$converted" "$wine_tests" --gtest_filter="$cases" >"$work/log" 2>&1
code=$?
skipped=$(grep -E -m1 "^(WINE SUITE|32-BIT WINE CASES) SKIPPED: " "$work/log")
if [ $code -eq 77 ] || { [ $code -eq 0 ] && [ -n "$skipped" ]; }; then
    [ $status -eq 0 ] || exit $status
    echo "SKIPPED: the Wine cases: ${skipped#*SKIPPED: }"
    exit 77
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
