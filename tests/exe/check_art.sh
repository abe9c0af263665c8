#!/usr/bin/env bash
# tools/check-art against a table of faulty picture folders, each res/ with
# one picture broken by the test: the check must name the file and what is
# wrong with it, in exactly one line, and refuse the folder. res/ itself, and
# a folder without the optional icon, pass. Then a folder with several faults:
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

# The rows: the file to break, how (shell, the file in $f), and the line the
# check must print. A 128 x 96 8-bit picture is 54 + 1024 + 12288 = 13366 bytes.
rows=(
    play_off.bmp 'rm "$f"'
    'play_off.bmp: missing: the unavailable Play button needs it, a 128 x 96 8-bit (256 colours) bitmap'

    exit.bmp 'bytes "$f" '\''substr($_, 0, 2) = "PK"'\'
    'exit.bmp: is not a Windows bitmap (it does not start with "BM")'

    background.bmp 'bytes "$f" '\''put(18, "l<", 480); put(22, "l<", 640)'\'
    'background.bmp: is 480 x 640; its slot, the background, needs 640 x 480'

    install.bmp 'bytes "$f" '\''put(18, "l<", 64); put(22, "l<", 192)'\'
    'install.bmp: is 64 x 192; its slot, the Install button, needs 128 x 96'

    uninstall.bmp 'bytes "$f" '\''substr($_, 54, 0) = "\0" x 68; put(14, "V", 108); put(10, "V", 1146); put(2, "V", length)'\'
    'uninstall.bmp: has a 108-byte header (version 4); Windows 95 reads only the 40-byte one (BITMAPINFOHEADER)'

    uninstall.bmp 'bytes "$f" '\''substr($_, 14, 40) = pack("V v4", 12, 128, 96, 1, 8)'\'
    'uninstall.bmp: has a 12-byte header (OS/2); Windows 95 reads only the 40-byte one (BITMAPINFOHEADER)'

    exit_hot.bmp 'bytes "$f" '\''put(22, "l<", -96)'\'
    'exit_hot.bmp: stores its rows top-down (negative height); they must be stored bottom-up'

    install_hot.bmp 'bytes "$f" '\''put(30, "V", 1)'\'
    'install_hot.bmp: is compressed (RLE8); it must be uncompressed (BI_RGB)'

    play.bmp 'convert "$f" -type TrueColor "BMP3:$f"'
    'play.bmp: is 24-bit, without a palette; it must be 8-bit (256 colours) with a palette of its own'

    play_hot.bmp 'bytes "$f" '\''my $wide = join "", map { chr(ord($_) >> 4) . chr(ord($_) & 15) } split //, substr($_, 118);
        $_ = substr($_, 0, 118) . $wide; put(28, "v", 8); put(46, "V", 16); put(34, "V", 12288); put(2, "V", length)'\'
    'play_hot.bmp: is 8-bit; it must be 4-bit (16 colours) with a palette of its own'

    play_hot.bmp 'bytes "$f" '\''substr($_, 118, 0) = "\0" x 4; put(46, "V", 17); put(10, "V", 122); put(2, "V", length)'\'
    'play_hot.bmp: its palette has 17 entries; a 4-bit picture has at most 16'

    exit.bmp 'bytes "$f" '\''put(26, "v", 2)'\'
    'exit.bmp: has 2 planes; a Windows bitmap has 1'

    uninstall_hot.bmp 'bytes "$f" '\''substr($_, -100) = ""'\'
    'uninstall_hot.bmp: is 13266 bytes, shorter than the 13366 its header says'

    uninstall_off.bmp 'bytes "$f" '\''$_ .= "\0" x 100'\'
    'uninstall_off.bmp: is 13466 bytes, longer than the 13366 its header says'

    exit.bmp 'bytes "$f" '\''put(2, "V", 13000)'\'
    'exit.bmp: its file header says 13000 bytes; it has 13366'

    install.bmp 'bytes "$f" '\''put(34, "V", 12000)'\'
    'install.bmp: its header gives 12000 bytes of pixels; 128 x 96 at 8 bits take 12288'

    install.bmp 'bytes "$f" '\''substr($_, 1078, 0) = "\0" x 4; put(10, "V", 1082); put(2, "V", length)'\'
    'install.bmp: its pixels start at byte 1082, not right after its palette at byte 1078'

    appicon.ico 'bytes "$f" '\''put(2, "v", 2)'\'
    'appicon.ico: is not an icon file (it does not start with an icon directory)'

    appicon.ico 'bytes "$f" '\''my $image = substr($_, 22); my $png = "\x89PNG\r\n\x1a\n" . "\0" x 24;
        $_ = pack("v3", 0, 1, 2) . substr($_, 6, 12) . pack("V", 38) .
            pack("C4 v2 V2", 0, 0, 0, 0, 1, 32, length $png, 38 + length $image) . $image . $png'\'
    'appicon.ico: its 256 x 256 image is PNG-compressed, which Windows 95 cannot show'

    appicon.ico 'bytes "$f" '\''put(6, "C", 16); put(7, "C", 16)'\'
    'appicon.ico: has no 32 x 32 image, the size the shell shows on Windows 95'
)
for ((i = 0; i < ${#rows[@]}; i += 3)); do
    file=${rows[i]} how=${rows[i + 1]} want=${rows[i + 2]}
    good_folder "$work/art"
    f="$work/art/$file"
    eval "$how" || { fail "could not break $file with: $how"; continue; }
    said=$("$check" "$work/art" 2>&1)
    code=$?
    if [ $code -eq 1 ] && [ "$said" = "$want" ]; then
        echo "ok: $want"
    else
        fail "expected exit 1 and \"$want\"; got exit $code and \"$said\""
    fi
done

good_folder "$work/art"
said=$("$check" "$source_dir/res" 2>&1) && [ -z "$said" ] && rm "$work/art/appicon.ico" &&
    said=$("$check" "$work/art" 2>&1) && [ -z "$said" ] &&
    echo "ok: res/, and its pictures without the icon, pass in silence" ||
    fail "res/ or its pictures without the icon do not pass: \"$said\""

# Several faults at once: every one is named, and nothing is built.
good_folder "$work/bad"
rm "$work/bad/install.bmp"
convert "$work/bad/play.bmp" -type TrueColor "BMP3:$work/bad/play.bmp"
bytes "$work/bad/exit_hot.bmp" 'put(22, "l<", -96)'
bytes "$work/bad/appicon.ico" 'put(6, "C", 16); put(7, "C", 16)'
faults=(
    'play.bmp: is 24-bit, without a palette; it must be 8-bit (256 colours) with a palette of its own'
    'install.bmp: missing: the Install button needs it, a 128 x 96 8-bit (256 colours) bitmap'
    'exit_hot.bmp: stores its rows top-down (negative height); they must be stored bottom-up'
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
