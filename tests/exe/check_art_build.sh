#!/usr/bin/env bash
# A second disc, made here as a publisher makes one: tools/new-disc writes the
# disc folder; its pictures are replaced by the placeholders with every colour
# inverted, so that each differs from its placeholder on screen, delivered as
# artists deliver them (tests/exe/make_artist_set.sh: PNG and BMPs of many
# forms, some named in capitals, and an icon of three sizes); its product
# description becomes another product (key Quillmoor, program quill, its own
# folder, texts, version, volume label, autorun.inf label and image name).
# tools/make-disc DISC converts the pictures in the build folder, says what it
# converted, builds the program and the sample programs for that product in a
# folder of its own from the converted pictures, which hold exactly the
# artist's pixels, and puts them on the image under its names; a second build
# from the folder is the same byte for byte; the program carries exactly the
# converted pictures, the icon, version texts, uninstall key and program name.
# Under Wine the menu window shows exactly those pictures, pixel for pixel, in
# every state (the menu window cases of the Wine suite), and the whole road
# runs from the image (the disc case of the Wine suite, for that product):
# the sample setup installs quill, the menu lights Play and Uninstall, Play
# starts C:\QUILLMOOR\QUILL.EXE as "quill" in its folder, Uninstall removes it
# and the menu greys them. Last, tools/run-menu shows the disc folder and its
# image, and saves the picture of that menu.
#   check_art_build.sh SOURCE_DIR CHECK_RESOURCES WINE_TESTS [ART_DIR]
# Given ART_DIR, a publisher's own picture folder, it takes that instead,
# for the sample product, and runs every 32-bit case of the Wine suite's
# menu against the program built from it.
set -u
source_dir=$1
check_resources=$2
wine_tests=$3
. "$source_dir/tools/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/art-build.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# No signing setting of the caller's reaches the tools: every AUTORUN_SIGN_ variable.
unset "${!AUTORUN_SIGN_@}"

disc=""
if [ -n "${4:-}" ]; then
    set=$(realpath "$4")
    product="$source_dir/res/product.txt"
    cases='Menu/*/win32'
    inputs=(--art "$set")
else
    disc="$work/second disc"
    "$source_dir/tools/new-disc" "$disc" >/dev/null || fail "tools/new-disc could not write $disc"
    set="$disc/pictures"
    product="$disc/product.txt"
    cases='Menu/MenuWindow.*/win32:Disc/FromTheDisc.*/WineDefault'
    inputs=("$disc")
    rm -f "$set"/* && "$source_dir/tests/exe/make_artist_set.sh" "$source_dir" "$set" >/dev/null ||
        fail "the artist's pictures could not be made"
    # field | value
    for change in "key|Quillmoor" "program|quill" "folder|C:\\QUILLMOOR" "product|Quillmoor" \
        "company|Fenwick & Daughters Games" "description|Quillmoor \"Deluxe\" disc menu" \
        "copyright|© 2001 Fenwick & Daughters Games — all rights reserved" "version|2.3.45.6" \
        "volume|QUILLMOOR_1" "label|Quillmoor Adventures" "image|QUILLMOOR_1.iso"; do
        FIELD=${change%%|*} VALUE=${change#*|} perl -i -pe \
            's/^\Q$ENV{FIELD}\E = .*/$ENV{FIELD} = $ENV{VALUE}/' "$product"
    done
    "$source_dir/tools/product" check "$product" || fail "the second product's description is refused"
    [ "$("$source_dir/tools/product" get key "$product")" = Quillmoor ] || fail "the description was not rewritten"
fi

said=$("$source_dir/tools/convert-art" "$set" 2>&1)
[ $? -eq 0 ] && [ -z "$said" ] && echo "ok: tools/convert-art takes $set" ||
    fail "tools/convert-art refuses $set: $said"

export SOURCE_DATE_EPOCH=1700000000
if ! "$source_dir/tools/make-disc" "${inputs[@]}" --unsigned --build "$work/first" --out "$work/disc" >"$work/log" 2>&1
then
    cat "$work/log"
    fail "make-disc ${inputs[*]} failed"
    exit 1
fi
program="$work/first/autorun.exe"
converted="$work/first/art"
image="$work/disc/$("$source_dir/tools/product" get image "$product")"
if cmp -s "$program" "$work/disc/autorun.exe" && grep -q "  autorun.exe$" "$work/disc/SHA256SUMS" &&
        [ -s "$image" ]; then
    echo "ok: make-disc ${inputs[*]} built the program in its own folder and put it on the image ${image##*/}"
else
    fail "the image ${image##*/} is missing, or its autorun.exe is not the program built from the folder"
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
if (cd "$source_dir" && cmake --preset win32 -B "$work/second" -DAUTORUN_ART_DIR="$set" -DAUTORUN_PRODUCT="$product" \
        >"$work/log" 2>&1 && cmake --build "$work/second" --target autorun -j2 >>"$work/log" 2>&1); then
    cmp -s "$program" "$work/second/autorun.exe" &&
        echo "ok: two builds from the folder are the same byte for byte" ||
        fail "two builds from the folder differ: $(cmp "$program" "$work/second/autorun.exe")"
else
    cat "$work/log"
    fail "the second build from the folder failed"
fi

if "$check_resources" --art "$converted" --product "$product" "$source_dir/res" "$program" >"$work/log"; then
    grep -aE "(is|reads|starts) .*(Quillmoor|quill|Fenwick|2\.3\.45)" "$work/log"
    echo "ok: the program carries the converted pictures and icon, and the product's key, program and texts"
else
    grep -a FAIL "$work/log"
    fail "the program does not carry the folder's pictures and icon, or the product's key, program and texts"
fi

if [ -n "$disc" ]; then
    # The image as Windows reads it: its label, autorun.inf, and the sample
    # programs built for the product under its names.
    tree="$work/tree"
    pvd=$(xorriso -indev "$image" -pvd_info 2>&1)
    if xorriso -abort_on FAILURE -indev "$image" -read_fs norock -osirrox on -extract / "$tree" >/dev/null 2>&1 &&
            chmod -R u+w "$tree" && grep -q "^Volume Id *: QUILLMOOR_1$" <<<"$pvd" &&
            [ "$(cat "$tree/autorun.inf")" = "$(printf '[autorun]\r\nopen=autorun.exe\r\nicon=autorun.exe,0\r\nlabel=Quillmoor Adventures\r')" ] &&
            [ "$(ls "$tree/English" | tr '\n' ' ')" = "setup.exe " ] &&
            cmp -s "$work/first/tools/sample-disc/setup.exe" "$tree/English/setup.exe"; then
        echo "ok: the image is QUILLMOOR_1, its autorun.inf says \"Quillmoor Adventures\", it holds the sample installer built for it"
    else
        fail "the image's label, autorun.inf or sample programs are not the product's: $(grep 'Volume Id' <<<"$pvd");" \
            "$(ls -R "$tree" 2>&1 | head -n 20)"
    fi
fi

# The road under Wine runs through the small sample programs built for the
# product, which report how they were started: a second image of the same
# disc folder with them as its content, from the same build.
road_image=$image
if [ -n "$disc" ]; then
    small="$work/small content"
    samples="$work/first/tools/sample-disc"
    (cd "$source_dir" && cmake --build "$work/first" --target sample-setup sample-uninst -j2 >"$work/log" 2>&1) ||
        { cat "$work/log"; fail "the small sample programs could not be built"; }
    while IFS= read -r language; do
        mkdir -p "$small/$language" && cp "$samples/sample-setup.exe" "$small/$language/setup.exe" &&
            cp "$samples/quill.exe" "$small/$language/QUILL.EXE" && cp "$samples/uninst.exe" "$small/$language/UNINST.EXE" ||
            fail "the small sample programs could not be laid out in $small"
    done < <("$source_dir/tools/language-folders")
    if "$source_dir/tools/make-disc" "$disc" --content "$small" --no-build --unsigned --build "$work/first" \
            --out "$work/small disc" >"$work/log" 2>&1; then
        road_image="$work/small disc/${image##*/}"
    else
        cat "$work/log"
        fail "make-disc could not make the disc folder's image with the small sample programs"
    fi
fi

# The Wine suite compares the window with the pictures of AUTORUN_WINE_RES_DIR,
# the converted ones.
# A skip is its line and exit code 77 (under CI a failure), and only when
# nothing above failed.
if [ ! -x "$wine_tests" ]; then
    [ $status -eq 0 ] || exit $status
    wine_skip "SKIPPED: the Wine cases: $wine_tests was not built (see the wine_e2e test)"
fi
AUTORUN_WINE_EXE32="$program" AUTORUN_WINE_RES_DIR="$converted" AUTORUN_WINE_PRODUCT="$product" AUTORUN_DISC_IMAGE="$road_image" \
    "$wine_tests" --gtest_filter="$cases" >"$work/log" 2>&1
code=$?
skipped=$(grep -E -m1 "^(WINE SUITE|32-BIT WINE CASES) SKIPPED: |Wine disc test skipped: " "$work/log")
if [ $code -eq 77 ] || { [ $code -eq 0 ] && [ -n "$skipped" ]; }; then
    [ $status -eq 0 ] || exit $status
    wine_skip "SKIPPED: the Wine cases: ${skipped#*SKIPPED: }"
elif [ $code -ne 0 ]; then
    cat "$work/log"
    fail "under Wine the program built from the folder does not show its pictures or does not behave"
elif grep -q "^\[  PASSED  \] [1-9][0-9]* tests\?\.$" "$work/log" && ! grep -q "^\[  SKIPPED \]" "$work/log"; then
    grep "^\[       OK \]" "$work/log"
    echo "ok: under Wine the menu window shows the folder's pictures, pixel for pixel, in every state"
    [ -z "$disc" ] || echo "ok: under Wine the sample setup, Play and Uninstall of Quillmoor ran from its image"
else
    cat "$work/log"
    fail "the Wine cases ($cases) did not run"
fi

# tools/run-menu on the disc folder (built in the same folder, so nothing
# is built again) and on its image: the menu shows, and the picture it saves
# shows the disc's own Exit button.
[ -n "$disc" ] || exit $status
shows_exit() {
    local width height left top
    read -r width height left top < <(convert "$source_dir/build/menu.png" -trim -format '%w %h %X %Y\n' info:)
    [ "${width}x$height" = 638x484 ] &&
        convert "$source_dir/build/menu.png" -crop "128x96+$((left + 491))+$((top + 349))" +repage "$work/exit.png" &&
        compare -metric AE "$work/exit.png" "$converted/exit.bmp" null: 2>/dev/null
}
for road in DISC --image; do
    rm -f "$source_dir/build/menu.png"
    if [ $road = --image ]; then
        env -u DISPLAY "$source_dir/tools/run-menu" --image "$image" >"$work/log" 2>&1
    else
        env -u DISPLAY "$source_dir/tools/run-menu" "$disc" --build "$work/first" >"$work/log" 2>&1
    fi
    if [ $? -eq 0 ] && shows_exit; then
        echo "ok: tools/run-menu $road showed the second disc's menu and saved it as build/menu.png"
    else
        tail -n 5 "$work/log"
        fail "tools/run-menu $road did not show the second disc's menu, or build/menu.png shows another"
    fi
done
exit $status
