#!/usr/bin/env bash
# The road of a publisher's own pictures, with a second picture set made here:
# res/'s pictures and icon with every palette colour inverted, so that each
# differs from its placeholder on screen. It must pass tools/check-art;
# tools/make-disc --art builds the program from it in a folder of its own
# and puts that program on the image; a second build from it is the same
# byte for byte; the program carries exactly those pictures and that icon;
# and under Wine the menu window shows exactly those pictures, pixel for
# pixel, in every state (the menu window cases of the Wine suite, run
# against this program and this picture folder).
#   check_art_build.sh SOURCE_DIR CHECK_RESOURCES WINE_TESTS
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

set="$work/other pictures"
mkdir -p "$set"
cp "$source_dir"/res/*.bmp "$source_dir/res/appicon.ico" "$set"
# invert FILE PALETTE_AT: inverts the red, green and blue of every entry of
# the palette of the picture whose 40-byte header starts at PALETTE_AT - 40.
invert() {
    perl -0777 -i -pe 'my $at = '"$2"'; my ($bits, $used) = unpack("x" . ($at - 26) . " v x16 V", $_);
        for my $entry (0 .. ($used || 1 << $bits) - 1) {
            substr($_, $at + 4 * $entry, 3) = ~substr($_, $at + 4 * $entry, 3);
        }' "$1"
}
for picture in "$set"/*.bmp; do
    invert "$picture" 54
done
invert "$set/appicon.ico" $(($(od -An -tu4 --endian=little -j 18 -N4 "$set/appicon.ico") + 40))
for file in "$source_dir"/res/*.bmp "$source_dir/res/appicon.ico"; do
    cmp -s "$file" "$set/$(basename "$file")" && fail "$(basename "$file") was not recoloured"
done

said=$("$source_dir/tools/check-art" "$set" 2>&1)
[ $? -eq 0 ] && [ -z "$said" ] && echo "ok: tools/check-art passes the recoloured set" ||
    fail "tools/check-art refuses the recoloured set: $said"

export SOURCE_DATE_EPOCH=1700000000
if ! "$source_dir/tools/make-disc" --art "$set" --build "$work/first" --out "$work/disc" >"$work/log" 2>&1; then
    cat "$work/log"
    fail "make-disc --art failed with a set that passes the check"
    exit 1
fi
program="$work/first/autorun.exe"
if cmp -s "$program" "$work/disc/autorun.exe" && grep -q "  autorun.exe$" "$work/disc/SHA256SUMS" &&
        [ -s "$work/disc/TERVALON.iso" ]; then
    echo "ok: make-disc --art built the program in its own folder and put it on the image"
else
    fail "the image's autorun.exe is not the program built from the recoloured set"
fi

echo "Building from the recoloured set again in $work/second"
if (cd "$source_dir" && cmake --preset win32 -B "$work/second" -DAUTORUN_ART_DIR="$set" >"$work/log" 2>&1 &&
        cmake --build "$work/second" --target autorun -j2 >>"$work/log" 2>&1); then
    cmp -s "$program" "$work/second/autorun.exe" &&
        echo "ok: two builds from the recoloured set are the same byte for byte" ||
        fail "two builds from the recoloured set differ: $(cmp "$program" "$work/second/autorun.exe")"
else
    cat "$work/log"
    fail "the second build from the recoloured set failed"
fi

if "$check_resources" --art "$set" "$source_dir/res" "$program" >"$work/log"; then
    echo "ok: the program carries the recoloured pictures and icon, byte for byte"
else
    grep FAIL "$work/log"
    fail "the program does not carry the recoloured pictures and icon"
fi

# The Wine suite compares the window with the pictures of AUTORUN_WINE_RES_DIR.
if [ ! -x "$wine_tests" ]; then
    echo "SKIPPED: the Wine cases: $wine_tests was not built (see the wine_e2e test)"
    exit $status
fi
AUTORUN_WINE_EXE32="$program" AUTORUN_WINE_RES_DIR="$set" \
    "$wine_tests" --gtest_filter='Menu/MenuWindow.*/win32' >"$work/log" 2>&1
code=$?
skipped=$(grep -E -m1 "^(WINE SUITE|32-BIT WINE CASES) SKIPPED: " "$work/log")
if [ $code -ne 0 ]; then
    cat "$work/log"
    fail "under Wine the program built from the recoloured set does not show those pictures"
elif [ -n "$skipped" ]; then
    [ $status -eq 0 ] && echo "SKIPPED: the Wine cases: ${skipped#*SKIPPED: }"
elif grep -q "^\[  PASSED  \] [1-9][0-9]* tests\?\.$" "$work/log" && ! grep -q "^\[  SKIPPED \]" "$work/log"; then
    grep "^\[       OK \]" "$work/log"
    echo "ok: under Wine the menu window shows the recoloured pictures, pixel for pixel, in every state"
else
    cat "$work/log"
    fail "the Wine cases of the recoloured set did not run"
fi
exit $status
