#!/usr/bin/env bash
# tools/make-disc: the image holds what the disc needs under its Joliet and
# Rock Ridge names, the same inputs give the same bytes, a publisher's
# folder that lacks a language folder or a setup.exe is refused, and a
# given certificate signs the program on the disc.
#   check_disc.sh SOURCE_DIR WIN32_BUILD_DIR
set -u
source_dir=$1
build=$2
make_disc="$source_dir/tools/make-disc"
# The language folders as the program names them.
language_list=$("$source_dir/tools/language-folders") || { echo "FAIL: tools/language-folders failed"; exit 1; }
mapfile -t languages <<<"$language_list"
samples="$build/tools/sample-disc"

for file in "$build/autorun.exe" "$samples/setup.exe"; do
    [ -f "$file" ] || { echo "FAIL: $file is missing; build the win32 preset first"; exit 1; }
done
command -v xorriso >/dev/null || { echo "FAIL: xorriso is missing; run tools/setup-debian"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/disc.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# No signing setting of the caller's reaches the tools: every AUTORUN_SIGN_ variable.
unset "${!AUTORUN_SIGN_@}"
# 2000-01-01 00:00:00 UTC, the one date the disc may carry.
export SOURCE_DATE_EPOCH=946684800

# Extracts the image's tree as Windows sees it (norock: the Joliet names) or
# as Linux does (nojoliet: the Rock Ridge names).
extract() {
    local reading=$1 image=$2 into=$3
    xorriso -abort_on FAILURE -indev "$image" -read_fs "$reading" -osirrox on -extract / "$into" >/dev/null 2>&1 &&
        chmod -R u+w "$into"
}

# --- the sample disc, twice from different places at different times
if ! "$make_disc" --no-build --unsigned --build "$build" --out "$work/first" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAIL: make-disc failed"
    exit 1
fi
image="$work/first/TERVALON.iso"
[ "$(tail -n 1 "$work/log")" = "make-disc: autorun.exe on $image is NOT signed: no certificate was given" ] &&
    echo "ok: made with --unsigned, the last line says that autorun.exe is not signed" ||
    fail "the last line of an unsigned disc's output is \"$(tail -n 1 "$work/log")\""
# The second time from a copy of the program files elsewhere, with other
# dates and permissions.
other="$work/elsewhere/win32"
mkdir -p "$other/tools/sample-disc"
cp "$build/autorun.exe" "$build/inputs.sha256" "$other/"
cp "$samples/setup.exe" "$other/tools/sample-disc/"
find "$other" -type f -exec chmod 600 {} + -exec touch -d "2011-11-11 11:11" {} +
if ! TMPDIR="$work/elsewhere" "$make_disc" --no-build --unsigned --build "$other" --out "$work/second" >"$work/log" 2>&1; then
    cat "$work/log"
    fail "make-disc failed the second time"
elif cmp -s "$image" "$work/second/TERVALON.iso"; then
    echo "ok: the same inputs give the same image, byte for byte"
else
    fail "two images from the same inputs differ: $(cmp "$image" "$work/second/TERVALON.iso")"
fi

toc=$(xorriso -indev "$image" -toc 2>&1)
pvd=$(xorriso -indev "$image" -pvd_info 2>&1)
if grep -q "^ISO offers *: Rock_Ridge Joliet" <<<"$toc" && grep -q "^Volume Id *: TERVALON$" <<<"$pvd"; then
    echo "ok: ISO 9660 with Joliet and Rock Ridge, volume TERVALON"
else
    fail "the image is not ISO 9660 with Joliet and Rock Ridge named TERVALON: $(grep -E 'offers|Volume Id' <<<"$toc$pvd")"
fi
if grep -q "^Creation Time: 2000010100000000" <<<"$pvd" && grep -q "^Modif. Time  : 2000010100000000" <<<"$pvd" &&
        [ -z "$(xorriso -indev "$image" -find / -exec lsdl 2>/dev/null | grep -v ' Jan  1  2000 ')" ]; then
    echo "ok: the volume and every file carry the date SOURCE_DATE_EPOCH gives"
else
    fail "dates other than SOURCE_DATE_EPOCH on the image"
fi

for reading in norock nojoliet; do
    tree="$work/tree-$reading"
    if ! extract $reading "$image" "$tree"; then
        fail "$reading: the image cannot be read"
        continue
    fi
    expected=$(printf '%s\n' autorun.exe autorun.inf "${languages[@]}" | sort)
    if [ "$(ls -1 "$tree" | sort)" = "$expected" ]; then
        echo "ok: $reading: the root holds autorun.inf, autorun.exe and the ten language folders"
    else
        fail "$reading: the root holds $(ls -m "$tree")"
    fi
    if [ "$(od -An -c "$tree/autorun.inf" | tr -s ' ')" = \
         "$(printf '[autorun]\r\nopen=autorun.exe\r\nicon=autorun.exe,0\r\nlabel=Tervalon\r\n' | od -An -c | tr -s ' ')" ]; then
        echo "ok: $reading: autorun.inf opens autorun.exe, shows its icon and the label Tervalon, with CRLF line ends"
    else
        fail "$reading: autorun.inf is: $(od -c "$tree/autorun.inf")"
    fi
    cmp -s "$build/autorun.exe" "$tree/autorun.exe" || fail "$reading: autorun.exe is not the win32 build's"
    for language in "${languages[@]}"; do
        folder="$tree/$language"
        if [ "$(ls -1 "$folder" 2>/dev/null | tr '\n' ' ')" != "setup.exe " ] ||
                ! cmp -s "$samples/setup.exe" "$folder/setup.exe"; then
            fail "$reading: \"$language\" does not hold the sample installer as setup.exe, and nothing else"
        fi
    done
    echo "ok: $reading: the unsigned win32 autorun.exe, and the sample installer in every language folder"
done

if (cd "$work/first" && sha256sum --quiet -c SHA256SUMS) &&
        [ "$(cut -d' ' -f3 "$work/first/SHA256SUMS" | tr '\n' ' ')" = "TERVALON.iso autorun.exe " ] &&
        cmp -s "$work/first/autorun.exe" "$build/autorun.exe"; then
    echo "ok: SHA256SUMS lists the image and the program file, and both match"
else
    fail "SHA256SUMS does not list and match the image and the program file"
fi

# --- a publisher's folder
content="$work/content"
for language in "${languages[@]}"; do
    mkdir -p "$content/$language/DATA"
    printf 'setup for %s\n' "$language" >"$content/$language/setup.exe"
    printf 'data\n' >"$content/$language/DATA/PRODUCT.CAB"
done
printf 'read me\r\n' >"$content/README.TXT"
tree="$work/publisher/tree"
if "$make_disc" --no-build --unsigned --build "$build" --content "$content" --out "$work/publisher" >"$work/log" 2>&1 &&
        extract norock "$work/publisher/TERVALON.iso" "$tree" &&
        cmp -s "$build/autorun.exe" "$tree/autorun.exe" && rm "$tree/autorun.exe" "$tree/autorun.inf" &&
        diff -r "$content" "$tree" >/dev/null; then
    echo "ok: a publisher's folder goes onto the disc as it is, beside autorun.inf and autorun.exe"
else
    cat "$work/log"
    fail "the disc made from a publisher's folder does not hold that folder"
fi

# Each case: what to take away, and the words the refusal must name.
refusals=(
    "German|the language folder \"German\""
    "LA Spanish/setup.exe|\"LA Spanish/setup.exe\""
    "Brazilian Portuguese|the language folder \"Brazilian Portuguese\""
)
for refusal in "${refusals[@]}"; do
    gone=${refusal%%|*} named=${refusal#*|}
    rm -rf "$work/partial" && cp -R "$content" "$work/partial" && rm -rf "$work/partial/$gone"
    refused="$work/refused/${gone//\//-}"
    said=$("$make_disc" --no-build --unsigned --build "$build" --content "$work/partial" --out "$refused" 2>&1)
    if [ $? -ne 0 ] && grep -qF "$named" <<<"$said" && [ ! -e "$refused/TERVALON.iso" ]; then
        echo "ok: a folder without $gone is refused, naming $named"
    else
        fail "a folder without $gone: make-disc said \"$said\" and made $(ls "$refused" 2>/dev/null)"
    fi
done

# Windows finds names on a disc whatever their case: other spellings pass.
rm -rf "$work/cased" && cp -R "$content" "$work/cased"
mv "$work/cased/English" "$work/cased/english"
mv "$work/cased/German/setup.exe" "$work/cased/German/SETUP.EXE"
if "$make_disc" --no-build --unsigned --build "$build" --content "$work/cased" --out "$work/cased-out" >"$work/log" 2>&1 &&
        [ -f "$work/cased-out/TERVALON.iso" ]; then
    echo "ok: a folder spelt \"english\" and a \"SETUP.EXE\" are taken"
else
    cat "$work/log"
    fail "make-disc refused names that differ only in case"
fi

# --- signed, given a certificate, and the same again from the same certificate
"$source_dir/tests/exe/make_test_certificate.sh" "$work" "Tervalon test publisher" "secret" || exit 1
for signed in signed signed-again; do
    if ! AUTORUN_SIGN_PKCS12="$work/Tervalon test publisher.p12" AUTORUN_SIGN_PASSWORD=secret \
            "$make_disc" --no-build --build "$build" --out "$work/$signed" >"$work/log" 2>&1; then
        cat "$work/log"
        fail "make-disc failed with a certificate"
    fi
    [ "$(tail -n 1 "$work/log")" = "make-disc: autorun.exe on $work/$signed/TERVALON.iso is signed" ] ||
        fail "the last line of a signed disc's output is \"$(tail -n 1 "$work/log")\""
done
if extract norock "$work/signed/TERVALON.iso" "$work/signed/tree" &&
        osslsigncode verify -in "$work/signed/tree/autorun.exe" -CAfile "$work/Tervalon test publisher.pem" >/dev/null 2>&1 &&
        cmp -s "$work/signed/tree/autorun.exe" "$work/signed/autorun.exe" &&
        (cd "$work/signed" && sha256sum --quiet -c SHA256SUMS); then
    echo "ok: given a certificate, the disc's autorun.exe is signed and listed in SHA256SUMS"
else
    fail "given a certificate, the disc does not carry a signed autorun.exe"
fi
if cmp -s "$work/signed/TERVALON.iso" "$work/signed-again/TERVALON.iso"; then
    echo "ok: signed with the same certificate, the image is the same again"
else
    fail "two images signed with the same certificate differ"
fi
exit $status
