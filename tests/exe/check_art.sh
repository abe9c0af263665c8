#!/usr/bin/env bash
# tools/check-art against a table of faulty picture folders, each res/ with
# one picture broken by the test: the check must name the file and what is
# wrong with it, in exactly one line, and refuse the folder; and against what
# Windows shows as it should, which it must take. tools/convert-art against
# what it cannot convert without loss; its preview on a background of known
# colours, as 256- and 16-colour screens show them, and its warnings; the
# placeholders taken byte for byte. Then a folder with several faults:
# tools/make-disc --art and a plain build configured with AUTORUN_ART_DIR
# print every fault and build nothing.
#   check_art.sh SOURCE_DIR
set -u
source_dir=$1
check="$source_dir/tools/check-art"
work=$(mktemp -d "${TMPDIR:-/tmp}/art.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# A copy of res/'s pictures and icon in DIR.
good_folder() {
    rm -rf "$1"
    mkdir -p "$1"
    cp "$source_dir"/res/*.bmp "$source_dir/res/appicon.ico" "$1"
}
# bytes FILE PERL: edits FILE's bytes, which PERL sees in $_; put(AT, FORMAT,
# VALUE) writes one field, as pack packs it.
bytes() {
    perl -0777 -i -pe 'sub put { my $field = pack($_[1], $_[2]); substr($_, $_[0], length $field) = $field } '"$2" "$1"
}

# A picture with a 16-entry palette whose pixel at column 5 of the bottom row
# uses colour 200: what Windows would show there is no colour of the picture.
PAST_PALETTE='my $pixels = substr($_, 1078); $_ = substr($_, 0, 118) . $pixels; substr($_, 118 + 5, 1) = chr(200);
    put(46, "V", 16); put(10, "V", 118); put(2, "V", length)'

# The rows: the file to break, how (shell, the file in $f), and the lines the
# check must print; none where the check must take the picture. A 128 x 96
# 8-bit picture is 54 + 1024 + 12288 = 13366 bytes.
rows=(
    play_off.bmp 'rm "$f"'
    'play_off.bmp: missing: the unavailable Play button needs it, a 128 x 96 bitmap of 4 or 8 bits'

    exit.bmp 'bytes "$f" '\''substr($_, 0, 2) = "PK"'\'
    'exit.bmp: is not a Windows bitmap (it does not start with "BM")'

    background.bmp 'bytes "$f" '\''put(18, "l<", 480); put(22, "l<", 640)'\'
    "background.bmp: is 480 x 640; its slot, the background, needs 640 x 480, and the menu copies exactly that rectangle from the picture's top left corner"

    install.bmp 'bytes "$f" '\''put(18, "l<", 64); put(22, "l<", 192)'\'
    "install.bmp: is 64 x 192; its slot, the Install button, needs 128 x 96, and the menu copies exactly that rectangle from the picture's top left corner"

    install.bmp 'bytes "$f" '\''substr($_, 1078, 128) = ""; put(22, "l<", 95); put(34, "V", 12160); put(2, "V", length)'\'
    "install.bmp: is 128 x 95; its slot, the Install button, needs 128 x 96, and the menu copies exactly that rectangle from the picture's top left corner"

    uninstall.bmp 'bytes "$f" '\''substr($_, 54, 0) = "\0" x 68; put(14, "V", 108); put(10, "V", 1146); put(2, "V", length)'\'
    'uninstall.bmp: has a 108-byte header (version 4); Windows 95 and NT 4.0 read it, but the build writes the 40-byte one (BITMAPINFOHEADER), which every Windows reads'

    uninstall.bmp 'bytes "$f" '\''substr($_, 54, 0) = "\0" x 84; put(14, "V", 124); put(10, "V", 1162); put(2, "V", length)'\'
    'uninstall.bmp: has a 124-byte header (version 5); Windows 95 and NT 4.0 cannot load it (it came with Windows 98 and 2000), and the menu would show nothing in its place there'

    uninstall.bmp 'bytes "$f" '\''substr($_, 14, 40) = pack("V v4", 12, 128, 96, 1, 8)'\'
    'uninstall.bmp: has a 12-byte header (OS/2 1.x); Windows reads it, but the build writes the 40-byte one (BITMAPINFOHEADER), which every Windows reads'

    exit_hot.bmp 'bytes "$f" '\''put(22, "l<", -96)'\'
    'exit_hot.bmp: stores its rows top-down (negative height); the build stores them bottom-up, as every Windows reads them'

    install_hot.bmp 'bytes "$f" '\''put(30, "V", 1)'\'
    'install_hot.bmp: is compressed (RLE8); Windows reads it, but the build stores the pixels uncompressed (BI_RGB), as every Windows reads them'

    install_hot.bmp 'bytes "$f" '\''put(30, "V", 3)'\'
    "install_hot.bmp: is compressed (BI_BITFIELDS), colour masks for pictures without a palette; the menu's pictures have a palette"

    install_hot.bmp 'bytes "$f" '\''put(30, "V", 4)'\'
    'install_hot.bmp: is compressed (JPEG); Windows passes such pixels to printers only and cannot show them on the screen'

    install_hot.bmp 'bytes "$f" '\''put(30, "V", 5)'\'
    'install_hot.bmp: is compressed (PNG); Windows passes such pixels to printers only and cannot show them on the screen'

    play.bmp 'convert "$f" -type TrueColor "BMP3:$f"'
    "play.bmp: is 24-bit, without a palette; the menu's pictures are 4- or 8-bit with a palette of their own, as the build makes them where the colours allow"

    play_hot.bmp 'bytes "$f" '\''substr($_, 118, 0) = "\0" x 4; put(46, "V", 17); put(10, "V", 122); put(2, "V", length)'\'
    'play_hot.bmp: its palette has 17 entries; a 4-bit picture has at most 16, and Windows may take the rest for pixels'

    exit.bmp 'bytes "$f" '\''put(26, "v", 2)'\'
    'exit.bmp: has 2 planes; a Windows bitmap must have exactly 1'

    exit.bmp 'bytes "$f" '\''put(26, "v", 0)'\'
    'exit.bmp: has 0 planes; a Windows bitmap must have exactly 1'

    exit.bmp 'bytes "$f" "$PAST_PALETTE"'
    'exit.bmp: 1 of its pixels uses colours past its 16-entry palette (the first at column 5 of row 95, colour 200); Windows draws them in colours the picture does not name'

    uninstall_hot.bmp 'bytes "$f" '\''substr($_, -100) = ""'\'
    'uninstall_hot.bmp: is 13266 bytes, shorter than the 13366 its header says; Windows would read past its end'

    uninstall_off.bmp 'bytes "$f" '\''$_ .= "\0" x 100'\'
    'uninstall_off.bmp: is 13466 bytes, longer than the 13366 its header says; the rest would go into the program file unread'

    exit.bmp 'bytes "$f" '\''put(2, "V", 13000)'\'
    'exit.bmp: its file header says 13000 bytes; it has 13366'

    install.bmp 'bytes "$f" '\''put(34, "V", 12000)'\'
    'install.bmp: its header gives 12000 bytes of pixels; 128 x 96 at 8 bits take 12288, and Windows may read as many as the header gives'

    install.bmp 'bytes "$f" '\''put(34, "V", 20000)'\'
    'install.bmp: its header gives 20000 bytes of pixels; 128 x 96 at 8 bits take 12288, and Windows may read as many as the header gives'

    install.bmp 'bytes "$f" '\''substr($_, 1078, 0) = "\0" x 4; put(10, "V", 1082); put(2, "V", length)'\'
    'install.bmp: its pixels start at byte 1082, not right after its palette at byte 1078, where Windows looks for them in the program file'

    exit.bmp 'mv "$f" "${f%/*}/EXIT.BMP" && cp "${f%/*}/EXIT.BMP" "$f"'
    'exit.bmp: is there as EXIT.BMP and exit.bmp; Windows would find only one of them'

    appicon.ico 'bytes "$f" '\''put(2, "v", 2)'\'
    'appicon.ico: is not an icon file (it does not start with an icon directory)'

    appicon.ico 'bytes "$f" '\''my $image = substr($_, 22); my $png = "\x89PNG\r\n\x1a\n" . "\0" x 24;
        $_ = pack("v3", 0, 1, 2) . substr($_, 6, 12) . pack("V", 38) .
            pack("C4 v2 V2", 0, 0, 0, 0, 1, 32, length $png, 38 + length $image) . $image . $png'\'
    'appicon.ico: its 256 x 256 image is PNG-compressed, which Windows 95 cannot show'

    appicon.ico 'bytes "$f" '\''put(6, "C", 16); put(7, "C", 16)'\'
    'appicon.ico: has no 32 x 32 image, the size the shell shows on Windows 95'

    appicon.ico 'bytes "$f" '\''put(7, "C", 16)'\'
    'appicon.ico: has no 32 x 32 image, the size the shell shows on Windows 95'

    appicon.ico 'bytes "$f" '\''put(14, "V", length($_) - 21)'\'
    'appicon.ico: its 32 x 32 image lies beyond the end of the file
appicon.ico: has no 32 x 32 image, the size the shell shows on Windows 95'

    # What Windows shows as it should passes: names in any letter case, a lit
    # Play of 8 bits, a button of 4, two bytes of padding at the end.
    background.bmp 'mv "$f" "${f%/*}/BACKGROUND.BMP" && mv "${f%/*}/appicon.ico" "${f%/*}/AppIcon.ICO"'
    ''

    play_hot.bmp 'bytes "$f" '\''my $wide = join "", map { chr(ord($_) >> 4) . chr(ord($_) & 15) } split //, substr($_, 118);
        $_ = substr($_, 0, 118) . $wide; put(28, "v", 8); put(46, "V", 16); put(34, "V", 12288); put(2, "V", length)'\'
    ''

    exit.bmp 'cp "$source_dir/res/play_hot.bmp" "$f"'
    ''

    exit.bmp 'bytes "$f" '\''$_ .= "\0\0"; put(2, "V", length)'\'
    ''
)
newline=$'\n'
for ((i = 0; i < ${#rows[@]}; i += 3)); do
    file=${rows[i]} how=${rows[i + 1]} want=${rows[i + 2]}
    good_folder "$work/art"
    f="$work/art/$file"
    eval "$how" || { fail "could not break $file with: $how"; continue; }
    said=$("$check" "$work/art" 2>&1)
    code=$?
    if [ $code -eq $([ -n "$want" ] && echo 1 || echo 0) ] && [ "$said" = "$want" ]; then
        [ -n "$want" ] && echo "ok: ${want//$newline/ / }" || echo "ok: $file passes after ${how%%$newline*}"
    else
        fail "expected \"$want\"; got exit $code and \"$said\""
    fi
done

good_folder "$work/art"
said=$("$check" "$source_dir/res" 2>&1) && [ -z "$said" ] && rm "$work/art/appicon.ico" &&
    said=$("$check" "$work/art" 2>&1) && [ -z "$said" ] &&
    echo "ok: res/, and its pictures without the icon, pass in silence" ||
    fail "res/ or its pictures without the icon do not pass: \"$said\""

# What the conversion cannot keep, or cannot know how Windows would show:
# each row res/'s pictures with one replaced, how ($f the res/ picture, $d
# the folder), and the line tools/convert-art must print, @D@ for the folder.
convert_rows=(
    background.bmp 'rm "$f"; perl -e '\''print map { pack "C3", $_ < 256 ? ($_, 0, 0) : (255, $_ - 255, 0) } 0 .. 299;
        print "\0" x (640 * 480 * 3 - 900)'\'' | convert -size 640x480 -depth 8 rgb:- "$d/background.png"'
    'background.png: has 300 colours; a bitmap with a palette holds at most 256; to keep the 256 that serve it best: convert @D@/background.png -colors 256 @D@/background.png'

    exit.bmp 'convert "$f" -resize 130x96! "$d/exit.png" && rm "$f"'
    'exit.png: is 130 x 96; its slot, the Exit button, needs 128 x 96; to stretch it: convert @D@/exit.png -resize 128x96! @D@/exit.png'

    exit.bmp 'bytes "$f" "$PAST_PALETTE"'
    "exit.bmp: 1 of its pixels uses colours past its 16-entry palette (the first at column 5 of row 95, colour 200); Windows draws them in colours the picture does not name; repaint them in the picture's own colours"

    play.bmp 'convert "$f" -alpha set -channel A -evaluate set 50% +channel "PNG32:$d/play.png" && rm "$f"'
    'play.png: has transparent pixels, which a Windows bitmap cannot keep; to show them on black: convert @D@/play.png -background black -flatten @D@/play.png'

    install.bmp 'convert "$f" "$d/Install.png"'
    'install.bmp: is there as install.bmp and Install.png; keep one of them'

    install.bmp 'rm "$f"'
    'install.bmp: missing: the Install button needs it, a 128 x 96 picture (install.png or install.bmp)'
)
for ((i = 0; i < ${#convert_rows[@]}; i += 3)); do
    file=${convert_rows[i]} how=${convert_rows[i + 1]}
    good_folder "$work/art"
    d="$work/art" f="$work/art/$file" want=${convert_rows[i + 2]//@D@/$work/art}
    eval "$how" || { fail "could not make the row's picture with: $how"; continue; }
    said=$("$source_dir/tools/convert-art" "$work/art" 2>&1)
    code=$?
    if [ $code -eq 1 ] && [ "$said" = "$want" ]; then
        echo "ok: $want"
    else
        fail "expected exit 1 and \"$want\"; got exit $code and \"$said\""
    fi
done

# The preview, on a background of blocks of known colours: each block as a
# 256-colour screen shows it (the nearest of the 20 fixed colours) and as a
# 16-colour one does (the nearest of the 16 of VGA), worked out by hand; the
# last as far from black as from dark red, where the first in the table wins.
# Colour, 256-colour screen, 16-colour screen:
known=(
    '192 220 192' '192 220 192' '192 192 192'
    '166 202 240' '166 202 240' '192 192 192'
    '255 251 240' '255 251 240' '255 255 255'
    '160 160 164' '160 160 164' '192 192 192'
    '123 33 33' '128 0 0' '128 0 0'
    '74 74 24' '128 128 0' '128 128 0'
    '250 128 114' '160 160 164' '192 192 192'
    '64 0 0' '0 0 0' '0 0 0'
)
colours=()
for ((i = 0; i < ${#known[@]}; i += 3)); do colours+=("${known[i]}"); done
good_folder "$work/known"
rm "$work/known/background.bmp"
# The lit Play as a PNG of two colours: written with 4 bits, as the table has it.
convert "$work/known/play_hot.bmp" "$work/known/play_hot.png" && rm "$work/known/play_hot.bmp"
perl -e 'my @blocks = map { pack "C3", split / / } @ARGV; my $image = "\0" x (640 * 480 * 3);
    for my $i (0 .. $#blocks) { for my $y (40 .. 55) { substr($image, ($y * 640 + 20 + 40 * $i) * 3, 48) = $blocks[$i] x 16 } }
    print $image' "${colours[@]}" | convert -size 640x480 -depth 8 rgb:- "$work/known/background.png"
report=$("$source_dir/tools/convert-art" "$work/known" "$work/known-out")
preview="$work/known-out/preview"
# pixel PNG X Y: the colour at X, Y as "R G B".
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 rgb:- | od -An -tu1 | xargs
}
for ((i = 0; i < ${#known[@]}; i += 3)); do
    x=$((28 + 40 * i / 3))
    for screen in full:0 256:1 16:2; do
        want=${known[i + ${screen#*:}]} got=$(pixel "$preview/not-installed-${screen%:*}.png" $x 48)
        [ "$got" = "$want" ] && echo "ok: (${known[i]}) on the ${screen%:*} screen is ($got)" ||
            fail "(${known[i]}) on the ${screen%:*} screen should be ($want), is ($got)"
    done
done
want="Warning: background.png: 1024 of its 307200 pixels hold colours outside the 20 fixed ones and change on a 256-colour screen (2048 on a 16-colour screen); see $preview/not-installed-256.png"
grep -qxF "$want" <<<"$report" && [ "$(grep -c "^Warning: background" <<<"$report")" -eq 1 ] &&
    echo "ok: the report warns once of the background's changed pixels, with the preview's name" ||
    fail "the report does not say \"$want\": $report"
bits=$(perl -0777 -ne 'print unpack("x28 v", $_)' "$work/known-out/play_hot.bmp")
differ=$(compare -metric AE "$work/known-out/play_hot.bmp" "$source_dir/res/play_hot.bmp" null: 2>&1)
[ "$bits" = 4 ] && [ "$differ" = 0 ] && echo "ok: play_hot.png is converted to a 4-bit bitmap of its pixels" ||
    fail "play_hot.png became a $bits-bit bitmap that differs from res/play_hot.bmp in $differ pixels"
# The buttons over the background at the slot table's rectangles, in the
# states the program draws.
for placed in not-installed:play_off:16 installed:uninstall:336 exit-lit:exit_hot:488 play-lit:play_hot:16; do
    IFS=: read -r state picture left <<<"$placed"
    differ=$(convert "$preview/$state-full.png" -crop "128x96+$left+346" +repage png:- |
        compare -metric AE - "$source_dir/res/$picture.bmp" null: 2>&1)
    [ "$differ" = 0 ] && echo "ok: the $state preview shows $picture.bmp at $left, 346" ||
        fail "the $state preview differs from $picture.bmp at $left, 346 in $differ pixels"
done

# The placeholders, taken as they are. Their background, the unavailable
# Play button and the lit one are drawn in the 20 fixed colours and are not
# warned of; the other buttons' dark and bright shades are not among them.
report=$("$source_dir/tools/convert-art" "$source_dir/res" "$work/res-out")
taken=$(grep -c ": taken as it is$" <<<"$report")
warned=$(sed -n 's/^Warning: \([a-z_]*\.bmp\): .*/\1/p' <<<"$report" | xargs)
buttons="play.bmp install.bmp install_hot.bmp uninstall.bmp uninstall_off.bmp uninstall_hot.bmp exit.bmp exit_hot.bmp"
if [ "$taken" -eq 12 ] && [ "$warned" = "$buttons" ] &&
    convert "$work/res-out/preview/not-installed-256.png" -crop 640x346+0+0 +repage "$work/above-256.png" &&
    [ "$(convert "$work/res-out/preview/not-installed-full.png" -crop 640x346+0+0 +repage png:- |
        compare -metric AE - "$work/above-256.png" null: 2>&1)" = 0 ]; then
    echo "ok: the placeholders are taken as they are, and a 256-colour screen shows their background unchanged"
else
    fail "the placeholders: $taken taken as they are, warnings for \"$warned\": $report"
fi
for file in "$source_dir"/res/*.bmp "$source_dir/res/appicon.ico"; do
    cmp -s "$file" "$work/res-out/${file##*/}" || fail "${file##*/} was not taken byte for byte"
done

# The folder it writes to: again the one it wrote, but never a folder of
# other files, the pictures' own among them, which stay as they were.
mkdir "$work/foreign" && echo "notes" >"$work/foreign/notes.txt"
cp -R "$source_dir/res" "$work/own"
before=$(cd "$work" && find foreign own -type f | sort | xargs sha256sum)
again=$("$source_dir/tools/convert-art" "$source_dir/res" "$work/res-out" 2>&1) ||
    fail "convert-art refuses the folder it wrote before: $again"
for out in foreign own; do
    said=$("$source_dir/tools/convert-art" "$work/own" "$work/$out" 2>&1) &&
        fail "convert-art wrote into $out, a folder it did not write"
    grep -qF "refusing $work/$out: it holds files that convert-art did not write there" <<<"$said" ||
        fail "convert-art's refusal of $out says: $said"
done
[ "$(cd "$work" && find foreign own -type f | sort | xargs sha256sum)" = "$before" ] &&
    echo "ok: convert-art writes again where it wrote, and refuses, untouched, a folder of other files and the pictures' own" ||
    fail "convert-art changed a folder it did not write"

# Several faults at once: every one is named, and nothing is built.
good_folder "$work/bad"
rm "$work/bad/install.bmp"
bytes "$work/bad/exit.bmp" "$PAST_PALETTE"
convert "$work/bad/play_hot.bmp" -alpha set -channel A -evaluate set 50% +channel "PNG32:$work/bad/play_hot.png"
rm "$work/bad/play_hot.bmp"
bytes "$work/bad/appicon.ico" 'put(6, "C", 16); put(7, "C", 16)'
faults=(
    'play_hot.png: has transparent pixels'
    'install.bmp: missing: the Install button needs it, a 128 x 96 picture (install.png or install.bmp)'
    'exit.bmp: 1 of its pixels uses colours past its 16-entry palette'
    'appicon.ico: has no 32 x 32 image, the size the shell shows on Windows 95'
)
said=$("$source_dir/tools/make-disc" --art "$work/bad" --build "$work/build" --out "$work/disc" 2>&1)
code=$?
missing=""
for fault in "${faults[@]}" "nothing is built"; do
    grep -qF "$fault" <<<"$said" || missing+=" \"$fault\""
done
if [ $code -eq 1 ] && [ -z "$missing" ] && [ ! -e "$work/build" ] && [ ! -e "$work/disc" ]; then
    echo "ok: make-disc --art names all four faults and builds nothing"
else
    fail "make-disc --art with four faults exited $code, built something, or did not say$missing: $said"
fi
said=$(cd "$source_dir" && cmake --preset win32 -B "$work/plain" -DAUTORUN_ART_DIR="$work/bad" 2>&1)
code=$?
missing=""
for fault in "${faults[@]}"; do
    grep -qF "$fault" <<<"$said" || missing+=" \"$fault\""
done
if [ $code -ne 0 ] && [ -z "$missing" ] && [ ! -e "$work/plain/Makefile" ]; then
    echo "ok: a build configured with AUTORUN_ART_DIR names all four faults and is not made"
else
    fail "configuring with AUTORUN_ART_DIR and four faults exited $code, made a build, or did not say$missing: $said"
fi

# Good pictures still go nowhere they would be mistaken for others: not into
# build/win32, whose placeholders everything else uses, and not from a build
# taken as it is that was made from other pictures, or from none.
good_folder "$work/good"
before=$(cat "$source_dir/build/win32/CMakeCache.txt" 2>/dev/null | md5sum)
refusals=(
    "--build $source_dir/build/win32|build/win32 keeps the placeholder pictures"
    "--build $work/unbuilt --no-build|was not built from the pictures in"
)
for refusal in "${refusals[@]}"; do
    read -r -a arguments <<<"${refusal%%|*}"
    said=$("$source_dir/tools/make-disc" --art "$work/good" "${arguments[@]}" --out "$work/disc" 2>&1)
    code=$?
    if [ $code -eq 1 ] && grep -qF "${refusal#*|}" <<<"$said" && grep -qF "nothing is built" <<<"$said" &&
        [ ! -e "$work/disc" ] && [ ! -e "$work/unbuilt" ]; then
        echo "ok: make-disc --art refuses ${refusal%%|*}"
    else
        fail "make-disc --art ${refusal%%|*} exited $code or built something: $said"
    fi
done
[ "$(cat "$source_dir/build/win32/CMakeCache.txt" 2>/dev/null | md5sum)" = "$before" ] ||
    fail "make-disc --art changed build/win32's configuration"
exit $status
