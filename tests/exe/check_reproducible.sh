#!/usr/bin/env bash
# Builds the win32 preset a second time, from a copy of the sources at
# another path, and compares the program files byte for byte with the
# normal build: no timestamp, path or other trace of the build may differ.
# The second build takes the product and the pictures from a disc folder
# that tools/new-disc writes elsewhere, so that the road of a publisher's
# disc gives the very program of the sample product, as the default build does.
#   check_reproducible.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
programs=(autorun.exe tools/sample-disc/setup.exe tools/sample-disc/sample-setup.exe tools/sample-disc/tervalon.exe
    tools/sample-disc/uninst.exe)

for program in "${programs[@]}"; do
    if [ ! -f "$build_dir/$program" ]; then
        echo "FAIL: $build_dir/$program is missing; build the win32 preset first"
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy="$work/elsewhere/sources"
mkdir -p "$copy"
# The sources as they are in the working tree, tracked or new, but not the
# build folders or anything ignored.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$source_dir/$file" ] && printf '%s\0' "$file"; done |
        tar -C "$source_dir" --null -T - -cf - | tar -C "$copy" -xf -
else
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi

echo "Building the win32 preset again in $work/build, from the disc folder $work/disc"
if ! ("$copy/tools/new-disc" "$work/disc" >"$work/log" 2>&1 && cd "$copy" &&
      cmake --preset win32 -B "$work/build" -DAUTORUN_PRODUCT="$work/disc/product.txt" \
          -DAUTORUN_ART_DIR="$work/disc/pictures" >>"$work/log" 2>&1 &&
      cmake --build "$work/build" --target autorun installer sample-setup sample-uninst -j2 >>"$work/log" 2>&1); then
    cat "$work/log"
    echo "FAIL: the second build failed"
    exit 1
fi

status=0
for program in "${programs[@]}"; do
    if cmp -s "$build_dir/$program" "$work/build/$program"; then
        echo "ok: $program is the same, byte for byte, in both builds"
    else
        echo "FAIL: $program differs between $build_dir and the second build:"
        # Offset (from 1) and both bytes in octal. With the PE header at 128, as
        # the MinGW linker puts it, 137-140 is the link timestamp, 217-220 the checksum.
        cmp -l "$build_dir/$program" "$work/build/$program" | head -5
        status=1
    fi
done
exit $status
