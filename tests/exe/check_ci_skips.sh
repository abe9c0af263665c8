#!/usr/bin/env bash
# Nothing goes untested under CI, and nothing but a kernel that runs no
# 32-bit code leaves the 32-bit program out:
#   - tools/check-32bit tells the kernel's refusal of a 32-bit program (exit
#     3) from a check that could not run (exit 2): its own test program, in
#     copies of it that write a program for another processor or leave it
#     without execute permission, and a folder it cannot write to;
#   - every script that can skip, run from a copy of the tree whose
#     check-32bit is a stand-in with a given answer and with stand-ins for
#     Xvfb, xdotool and the Wine loaders, so that no Wine runs: a missing
#     wine64 and a kernel without 32-bit code are skips with their reason,
#     and failures under CI=true; a check that could not run and a missing
#     wine32 are failures either way;
#   - the Wine suite's program skips without wine64, and fails so under CI
#     (where it was built).
#   check_ci_skips.sh SOURCE_DIR WINE_TESTS
set -u
source_dir=$1
wine_tests=$2
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/ci-skips.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# The real check: its test program, one for another processor (the ELF
# header's machine 3, i386, made 0x28, ARM), and one it cannot make
# executable. Each copy must differ from the check, or the fault was not
# planted.
check="$source_dir/tools/check-32bit"
i386_machine='\\x02\\x00\\x03\\x00\\x01'
sed "s/$i386_machine/\\\\x02\\\\x00\\\\x28\\\\x00\\\\x01/" "$check" >"$work/check-other-processor"
sed 's/&& chmod +x "$program"/\&\& chmod -x "$program"/' "$check" >"$work/check-not-executable"
for copy in other-processor not-executable; do
    cmp -s "$check" "$work/check-$copy" && fail "could not plant the fault $copy in a copy of $check"
done
run_check() {
    local name=$1 want=$2 words=$3 output code
    shift 3
    output=$(AUTORUN_CHECK_32BIT_DIR="$work/check" "$@" 2>&1)
    code=$?
    if [ $code -eq "$want" ] && [[ "$output" == *"$words"* ]]; then
        echo "ok: check-32bit, $name: exit $code: $output"
    else
        fail "check-32bit, $name: exit $code, not $want with \"$words\": $output"
    fi
}
"$check" >/dev/null 2>&1
runs=$?
case $runs in
    0) echo "ok: check-32bit: this kernel runs 32-bit programs" ;;
    3) echo "ok: check-32bit: this kernel runs no 32-bit programs" ;;
    *) fail "check-32bit ended with $runs on this machine: $("$check" 2>&1)" ;;
esac
run_check "a program for another processor" 3 "does not run 32-bit programs" bash "$work/check-other-processor"
run_check "a program it cannot start" 2 "(Permission denied); whether this kernel runs 32-bit programs is unknown" \
    bash "$work/check-not-executable"
touch "$work/a-file"
run_check "a folder it cannot write to" 2 "cannot write a test program" \
    env AUTORUN_CHECK_32BIT_DIR="$work/a-file/check" "$check"

# The tree's scripts that can skip, copied with wine-env.sh beside a
# stand-in check-32bit that answers as ANSWER says.
tree="$work/tree"
for file in tools/wine-env.sh tests/wine/check_32bit.sh tests/wine/run_menu_check.sh tests/wine/services/run.sh \
    tests/differential/run.sh tests/exe/signed_starts.sh; do
    mkdir -p "$tree/$(dirname "$file")"
    cp "$source_dir/$file" "$tree/$file" || fail "cannot copy $file"
done
cat >"$tree/tools/check-32bit" <<'EOF'
#!/bin/sh
case $ANSWER in
    runs) exit 0 ;;
    no) echo "This kernel does not run 32-bit programs (the stand-in says so)"; exit 3 ;;
    *) echo "The 32-bit check could not run: the stand-in says so"; exit 2 ;;
esac
EOF
mkdir -p "$work/bin"
for tool in Xvfb xdotool; do
    printf '#!/bin/sh\nexit 0\n' >"$work/bin/$tool"
done
chmod +x "$tree/tools/check-32bit" "$work/bin"/*
missing="$work/missing"
scripts=(
    "check_32bit|$tree/tests/wine/check_32bit.sh"
    "run_menu_check|$tree/tests/wine/run_menu_check.sh"
    "services|$tree/tests/wine/services/run.sh $missing/test32.exe $missing $missing/test64.exe $missing"
    "differential|$tree/tests/differential/run.sh $missing/host-side $missing $missing"
    "signed_starts|$tree/tests/exe/signed_starts.sh $tree $missing/autorun.exe"
)
# Each script in each situation, with and without CI: the exit code it must
# end with and the words its output must hold.
#   situation|ANSWER|AUTORUN_WINE64|AUTORUN_WINE32|code|code under CI|words
situations=(
    "wine64 missing|runs|$missing/wine64|/bin/true|77|1|wine64"
    "no 32-bit kernel|no|/bin/true|/bin/true|77|1|the stand-in says so"
    "a check that could not run|unknown|/bin/true|/bin/true|1|1|could not run: the stand-in says so"
    "wine32 missing|runs|/bin/true|$missing/wine32|1|1|32-bit Wine is missing"
)
for script in "${scripts[@]}"; do
    name=${script%%|*}
    read -r -a command <<<"${script#*|}"
    for situation in "${situations[@]}"; do
        IFS='|' read -r what answer wine64 wine32 code ci_code words <<<"$situation"
        for ci in "" true; do
            output=$(cd "$work" && env -u CI ${ci:+CI=$ci} PATH="$work/bin:$PATH" ANSWER="$answer" \
                AUTORUN_WINE64="$wine64" AUTORUN_WINE32="$wine32" AUTORUN_WINESERVER=/bin/true \
                timeout 60 "${command[@]}" 2>&1)
            got=$?
            want=$code
            [ -n "$ci" ] && want=$ci_code
            label="$name, $what${ci:+, under CI}"
            if [ $got -ne "$want" ] || [[ "$output" != *"$words"* ]]; then
                fail "$label: ended with $got, not $want with \"$words\":"
                sed 's/^/    /' <<<"$output"
            elif [ "$want" -eq 1 ] && ! grep -q "^FAIL" <<<"$output"; then
                fail "$label: failed without a FAIL line: $output"
            else
                echo "ok: $label: $( [ "$got" -eq 77 ] && echo skipped || echo failed) ($(grep -m1 "$words" <<<"$output"))"
            fi
        done
    done
done

# The Wine suite's own program, without wine64: every case skipped, and
# under CI a failure.
if [ -x "$wine_tests" ]; then
    for ci in "" true; do
        output=$(env -u CI ${ci:+CI=$ci} AUTORUN_WINE64="$missing/wine64" "$wine_tests" 2>&1)
        got=$?
        want=77
        [ -n "$ci" ] && want=1
        if [ $got -eq $want ] && grep -q "^WINE SUITE SKIPPED: wine64 is not installed" <<<"$output"; then
            echo "ok: the Wine suite without wine64${ci:+, under CI}: ended with $got"
        else
            fail "the Wine suite without wine64${ci:+, under CI}: ended with $got, not $want"
            tail -5 <<<"$output"
        fi
    done
else
    echo "note: $wine_tests was not built; the wine_e2e test says why, and fails so under CI"
fi
[ $status -eq 0 ] && echo "ok: under CI every skip fails, and only a kernel without 32-bit code is a reason to skip"
exit $status
