#!/usr/bin/env bash
# Makes in DIR the menu's pictures as artists deliver them: each from its
# placeholder in res/ with every colour inverted (so that a program that still
# carries the placeholders looks otherwise), each in another form the build
# must convert or take, some named in capitals as files come from a Windows
# machine. Prints one line for each, "FILE: how it was made".
#   make_artist_set.sh SOURCE_DIR DIR
set -eu
res=$1/res
set=$2
mkdir -p "$set"

# bytes FILE PERL: edits FILE's bytes, which PERL sees in $_; put(AT, FORMAT,
# VALUE) writes one field, as pack packs it.
bytes() {
    perl -0777 -i -pe 'sub put { my $field = pack($_[1], $_[2]); substr($_, $_[0], length $field) = $field } '"$2" "$1"
}
# A copy of the placeholder NAME as FILE, in its own form, every palette
# entry's red, green and blue inverted.
inverted() {
    cp "$res/$1" "$set/$2"
    bytes "$set/$2" 'my ($bits, $used) = unpack("x28 v x16 V", $_);
        for my $entry (0 .. ($used || 1 << $bits) - 1) { substr($_, 54 + 4 * $entry, 3) ^= "\xff" x 3 }'
}

# 24 bits a pixel, 200 colours: the inverted background's 4 and a band of
# 196 more at the top, red rising across it.
convert "$res/background.bmp" -negate -type TrueColor -compress None BMP3:"$set/background.bmp"
bytes "$set/background.bmp" 'for my $row (460 .. 479) { for my $x (0 .. 195) {
    substr($_, 54 + $row * 1920 + (200 + $x) * 3, 3) = pack("C3", 60, 10, $x) } }'
echo "background.bmp: 24-bit, 200 colours"
convert "$res/play_off.bmp" -negate "PNG:$set/play_off.png"
echo "play_off.png: PNG"
convert "$res/play.bmp" -negate "BMP:$set/play.bmp"
echo "play.bmp: a 124-byte header (version 5), compressed (RLE8)"
# The 4-bit picture's pixels a byte each.
inverted play_hot.bmp play_hot.bmp
bytes "$set/play_hot.bmp" 'my $wide = join "", map { chr(ord($_) >> 4) . chr(ord($_) & 15) } split //, substr($_, 118);
    $_ = substr($_, 0, 118) . $wide; put(28, "v", 8); put(46, "V", 16); put(34, "V", 12288); put(2, "V", length)'
echo "play_hot.bmp: 8-bit"
inverted install.bmp install.bmp
bytes "$set/install.bmp" '$_ = substr($_, 0, 1078) . join "", reverse unpack("(a128)*", substr($_, 1078)); put(22, "l<", -96)'
echo "install.bmp: rows top-down"
convert "$res/install_hot.bmp" -negate -compress RLE "BMP3:$set/install_hot.bmp"
echo "install_hot.bmp: compressed (RLE8)"
convert "$res/uninstall.bmp" -negate png:- | convert - -compress None "BMP3:$set/uninstall.bmp"
echo "uninstall.bmp: 1-bit"
convert "$res/uninstall_off.bmp" -negate -type Palette -colors 3 -compress None "BMP3:$set/uninstall_off.bmp"
echo "uninstall_off.bmp: 4-bit"
inverted uninstall_hot.bmp uninstall_hot.bmp
echo "uninstall_hot.bmp: the program's form"
inverted exit.bmp EXIT.BMP
echo "EXIT.BMP: the program's form, named in capitals"
convert "$res/exit_hot.bmp" -negate "PNG:$set/EXIT_HOT.PNG"
echo "EXIT_HOT.PNG: PNG, named in capitals"
convert "$res/appicon.ico" -negate -define icon:auto-resize=48,32,16 "$set/APPICON.ICO"
echo "APPICON.ICO: three sizes, named in capitals"
