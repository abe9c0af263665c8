#!/usr/bin/env bash
# The checks made before anything is built: tools/product against a table of
# bad product descriptions, one fault each, named on one line with its line;
# make-disc naming every fault of a description at once and building nothing;
# a partial signing setting and a missing certificate building nothing;
# --folder replacing only a folder make-disc laid out, and leaving any other
# untouched; --no-build taking only a build made from the inputs named.
#   check_product.sh SOURCE_DIR WIN32_BUILD_DIR
set -u
source_dir=$1
build=$2
product="$source_dir/tools/product"
make_disc="$source_dir/tools/make-disc"
work=$(mktemp -d "${TMPDIR:-/tmp}/product.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# No signing setting of the caller's reaches the tools: every AUTORUN_SIGN_ variable.
unset "${!AUTORUN_SIGN_@}"
export SOURCE_DATE_EPOCH=946684800

# The sample product's description with one field's line replaced (or, for
# "+", a line added; for "-", the field's line dropped).
describe() {
    local field=$1 value=$2
    FIELD=$field VALUE=$value awk '
        ENVIRON["FIELD"] == "+" { keep = 1 }
        ENVIRON["FIELD"] == "-" && $1 == ENVIRON["VALUE"] { next }
        $1 == ENVIRON["FIELD"] && $2 == "=" { print ENVIRON["FIELD"] " = " ENVIRON["VALUE"]; next }
        { print }
        END { if (keep) print ENVIRON["VALUE"] }' "$source_dir/res/product.txt"
}
long=$(printf 'x%.0s' {1..256})

said=$("$product" check "$source_dir/res/product.txt" 2>&1) && [ -z "$said" ] &&
    echo "ok: the sample product's description passes" || fail "the sample product's description is refused: $said"

# field | value | the fault's words
cases=(
    "key||key (the uninstall entry's key name) is empty"
    "key|Quill\\moor|holds a backslash"
    "key|Quillmöor|holds a character other than printable ASCII"
    "key|$long|is 256 characters long; a key name holds at most 255"
    "program|bin\\quill|names a folder"
    "program|quill.exe|has an extension"
    "program|quill game|holds a space or a quote"
    "program|quill*|may hold only letters, digits"
    "program|quillmoor|is 9 characters long; at most 8"
    "program|Con|is a name Windows keeps for a device"
    "folder|QUILL|must be a folder on a drive"
    "folder|C:\\QUILL-MOOR|holds a \"-\""
    "folder|C:\\Quill Moor|may hold only letters, digits"
    "folder|C:\\$(printf 'Q%.0s' {1..70})|at most 64"
    "company|Brackenmoor$(printf '\t')Software|holds a control character"
    "product|$long|is 256 characters long; the version information takes at most 255"
    "description|Quillmoor $(printf '\xf0\x9f\x8e\xb2')|past U+FFFF"
    "version|1.x|one to four numbers"
    "version|1.70000|above 65535"
    "volume|Quillmoor|capital letters A to Z, digits and \"_\", as ISO 9660 allows"
    "volume|$(printf 'Q%.0s' {1..33})|is 33 characters long; ISO 9660 allows at most 32"
    "label|Quillmoor ©|other than printable ASCII"
    "image|QUILL.img|must end in \".iso\""
    "image|../QUILL.iso|may hold only letters"
    "+|colour = blue|\"colour\" is no field"
    "+|key = Quillmoor|key is given again (first on line"
    "-|label|label (the label in autorun.inf) is missing"
    "+|volume: QUILL|is neither \"field = value\" nor a comment"
    "+|$(printf 'label2 = \xff')|is not UTF-8 text"
)
for case in "${cases[@]}"; do
    IFS='|' read -r field value words <<<"$case"
    describe "$field" "$value" >"$work/product.txt"
    said=$("$product" check "$work/product.txt" 2>&1)
    code=$?
    if [ $code -eq 1 ] && [ "$(wc -l <<<"$said")" -eq 1 ] && grep -qF "$words" <<<"$said" &&
            grep -qE "^$work/product.txt(:[0-9]+)?: " <<<"$said"; then
        echo "ok: $field ${value:0:40}: $said"
    else
        fail "$field ${value:0:40}: tools/product exited $code and said \"$said\", not one line with \"$words\""
    fi
done

# make-disc names every fault of a description at once, and builds nothing.
describe key 'Quill\moor' | sed -e 's/^program = .*/program = quill.exe/' -e 's/^volume = .*/volume = quill/' \
    >"$work/bad.txt"
said=$("$make_disc" --product "$work/bad.txt" --unsigned --build "$work/build" --out "$work/disc" 2>&1)
code=$?
missing=""
for words in "key (the uninstall entry's key name) holds a backslash" "program (the program Play starts) has an extension" \
    "volume (the disc's volume label) may hold only capital letters" "make-disc: nothing is built"; do
    grep -qF "$words" <<<"$said" || missing+=" \"$words\""
done
if [ $code -eq 1 ] && [ -z "$missing" ] && [ ! -e "$work/build" ] && [ ! -e "$work/disc" ]; then
    echo "ok: make-disc names the three faults of a description and builds nothing"
else
    fail "make-disc with three faults in the description exited $code, built something or did not say$missing: $said"
fi
said=$(cd "$source_dir" && cmake --preset win32 -B "$work/plain" -DAUTORUN_PRODUCT="$work/bad.txt" 2>&1)
if [ $? -ne 0 ] && grep -qF "program (the program Play starts) has an extension" <<<"$said" &&
        [ ! -e "$work/plain/Makefile" ]; then
    echo "ok: a build configured with AUTORUN_PRODUCT names the faults and is not made"
else
    fail "configuring with a bad AUTORUN_PRODUCT made a build or did not name the faults: $said"
fi

# Signing: a partial setting names what is missing, --unsigned or not; no
# certificate makes an image only when asked. Either way nothing is built.
# setting | the words (each run with --unsigned but the last)
signings=(
    "AUTORUN_SIGN_PKCS11_KEY=pkcs11:token=x|needs AUTORUN_SIGN_PKCS11_MODULE AUTORUN_SIGN_PKCS11_CERT as well"
    "AUTORUN_SIGN_PASSWORD=secret|AUTORUN_SIGN_PASSWORD is set, but no certificate"
    "AUTORUN_SIGN_PKCS12=$work/none.p12|cannot read AUTORUN_SIGN_PKCS12=$work/none.p12"
    "AUTORUN_SIGN_PKCS12=$source_dir/README.md AUTORUN_SIGN_PKCS11_MODULE=x.so|name the certificate one way"
    "AUTORUN_SIGN_TIMESTAMP_URL=|no certificate is given, so autorun.exe would go out unsigned"
)
for signing in "${signings[@]}"; do
    read -r -a setting <<<"${signing%%|*}"
    unsigned=--unsigned
    [ "$signing" = "${signings[-1]}" ] && unsigned=""
    said=$(env "${setting[@]}" "$make_disc" $unsigned --build "$work/build" --out "$work/disc" 2>&1)
    code=$?
    if [ $code -eq 1 ] && grep -qF "${signing#*|}" <<<"$said" && grep -qF "nothing is built" <<<"$said" &&
            [ ! -e "$work/build" ] && [ ! -e "$work/disc" ]; then
        echo "ok: with ${setting[*]} make-disc says \"${signing#*|}\" and builds nothing"
    else
        fail "with ${setting[*]} make-disc exited $code, built something or did not say \"${signing#*|}\": $said"
    fi
done

# --folder: a folder of the publisher's is refused and left as it was, a
# file too; a new, an empty and a laid-out folder are laid out.
mkdir -p "$work/mine/sub"
printf 'notes\n' >"$work/mine/notes.txt"
printf 'keep\n' >"$work/mine/sub/keep.txt"
printf 'a file\n' >"$work/file"
before=$(cd "$work" && find mine file -printf '%p %s %T@\n' | sort; cat mine/notes.txt mine/sub/keep.txt file)
for target in "$work/mine" "$work/file"; do
    said=$("$make_disc" --no-build --build "$build" --folder "$target" 2>&1)
    code=$?
    if [ $code -eq 1 ] && grep -qF "refusing --folder $target" <<<"$said" && grep -qF "nothing is built" <<<"$said"; then
        echo "ok: make-disc --folder refuses ${target##*/}: $(head -n 1 <<<"$said")"
    else
        fail "make-disc --folder ${target##*/} exited $code or did not refuse it: $said"
    fi
done
[ "$(cd "$work" && find mine file -printf '%p %s %T@\n' | sort; cat mine/notes.txt mine/sub/keep.txt file)" = "$before" ] &&
    echo "ok: the refused folder and file are untouched" || fail "make-disc --folder changed a folder it did not lay out"
mkdir "$work/empty"
for target in "$work/new" "$work/empty" "$work/new"; do
    if "$make_disc" --no-build --build "$build" --folder "$target" >"$work/log" 2>&1 &&
            cmp -s "$build/autorun.exe" "$target/autorun.exe" && [ -f "$target/.make-disc" ] &&
            [ -f "$target/English/setup.exe" ]; then
        echo "ok: make-disc --folder lays the disc out in ${target##*/} and marks it"
    else
        fail "make-disc --folder ${target##*/} failed: $(cat "$work/log")"
    fi
done

# --no-build takes a build only for the inputs it was made from.
mkdir -p "$work/copy/tools/sample-disc" "$work/art"
cp "$build/autorun.exe" "$build/inputs.sha256" "$work/copy/"
cp "$build"/tools/sample-disc/*.exe "$work/copy/tools/sample-disc/"
cp "$source_dir"/res/*.bmp "$work/art/"
perl -0777 -i -pe 'substr($_, 2000, 1) ^= "\x01"' "$work/art/exit.bmp"
describe company "Quillmoor Games" >"$work/other.txt"
# arguments | the words
stale=(
    "--product $work/other.txt|(they differ in: the product description)"
    "--art $work/art|(they differ in: exit.bmp)"
)
for case in "${stale[@]}"; do
    read -r -a arguments <<<"${case%%|*}"
    said=$("$make_disc" --no-build --unsigned --build "$work/copy" "${arguments[@]}" --out "$work/disc" 2>&1)
    code=$?
    if [ $code -eq 1 ] && grep -qF "${case#*|}" <<<"$said" && [ ! -e "$work/disc" ]; then
        echo "ok: make-disc --no-build refuses a build made from other inputs: ${case#*|}"
    else
        fail "make-disc --no-build ${arguments[*]} exited $code or did not refuse the build: $said"
    fi
done
if "$make_disc" --no-build --unsigned --build "$work/copy" --out "$work/disc" >"$work/log" 2>&1; then
    echo "ok: make-disc --no-build takes the build made from the inputs named"
else
    fail "make-disc --no-build refused the build made from the inputs named: $(cat "$work/log")"
fi
exit $status
