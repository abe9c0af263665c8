#!/usr/bin/env bash
# A failing test must never be reported as skipped. CTest marks a test
# skipped when it ends with its SKIP_RETURN_CODE, or when its output matches
# its SKIP_REGULAR_EXPRESSION whatever its exit code. Each test of the exe and
# wine suites that can skip is run here with its own skip properties, read
# from the build tree, in a CTest tree of its own where a stand-in command
# takes the place of its script:
#   - its skip line, ended as its script ends a skip, must be a skip;
#   - the word printed in any other way a failing run can print it (a
#     GoogleTest "[  SKIPPED ]" line, the skip of one part of the run, the
#     word inside a failure, a skip line behind a prefix), ended with 1, must
#     be a failure;
#   - where a skip has its own exit code, its very skip line followed by a
#     failure, as when one half of a run skips and the other fails, must be
#     a failure too.
# The host unit tests are left out: their pattern is GoogleTest's own marker
# of a skipped case.
#   check_skip_patterns.sh BUILD_DIR
set -u
build=${1:?usage: check_skip_patterns.sh BUILD_DIR}

# Each test that may skip, with a line it prints when it does. Where a test
# skips by its exit code alone, the line is only a sample of the text around
# the code; where it matches a pattern, the line is what the pattern must take.
skip_lines='
exe_signed_starts SKIPPED: Xvfb or xdotool is missing
exe_token_signed_starts SKIPPED: Xvfb or xdotool is missing
exe_art_build SKIPPED: the Wine cases: Xvfb is not installed
exe_art_publisher SKIPPED: the Wine cases: Xvfb is not installed
run_menu RUN-MENU CHECK SKIPPED: wine64 or Xvfb is missing
wine_differential SKIPPED: wine64 is missing (tools/setup-debian installs it)
wine_services SKIPPED: wine64 is missing (tools/setup-debian installs it)
wine_e2e WINE SUITE SKIPPED: Xvfb is not installed
wine_32bit SKIPPED: This kernel does not run 32-bit programs (Exec format error): the shipped 32-bit autorun.exe cannot run under Wine here.
'
# Every way but a skip line of its own that a failing run prints the word.
failing_output='[==========] Running 3 tests from 1 test suite.
[  SKIPPED ] Launch.ThirtyTwoBit
32-BIT WINE CASES SKIPPED: this kernel runs no 32-bit programs
32-bit half: SKIPPED: probe-gui.exe is missing
FAIL: the 64-bit test program ended with 1 after its 32-bit half SKIPPED'

status=0
fail() {
    echo "FAIL: $*"
    status=1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/skip-patterns.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# Name, then the skip properties as CTest file arguments, each ended by a
# zero byte; bracket arguments keep the patterns as they are.
listing=$(ctest --test-dir "$build" --show-only=json-v1) || { fail "ctest cannot list the tests of $build"; exit 1; }
jq -j '.tests[]
    | select(any(.properties[]?; .name == "LABELS" and any(.value[]; . == "exe" or . == "wine")))
    | select(any(.properties[]?; .name | startswith("SKIP_")))
    | .name, "\u0000",
      ([.properties[] | select(.name | startswith("SKIP_"))
        | "\(.name) [==[\(if (.value | type) == "array" then (.value | join(";")) else (.value | tostring) end)]==]"]
       | join(" ")), "\u0000"' <<<"$listing" >"$work/skipping" || { fail "jq cannot read the test list"; exit 1; }

cases=0
add_case() {
    local name=$1 properties=$2 code=$3 output=$4
    cases=$((cases + 1))
    printf '%s\n' "$output" >"$work/$name.out"
    printf 'add_test([=[%s]=] "/bin/sh" "-c" "cat \\"$0\\"; exit %s" "%s")\n' "$name" "$code" "$work/$name.out"
    printf 'set_tests_properties([=[%s]=] PROPERTIES %s)\n' "$name" "$properties"
}
expected=()
{
    while IFS= read -r -d '' name && IFS= read -r -d '' properties; do
        line=$(sed -n "s/^$name //p" <<<"$skip_lines")
        if [ -z "$line" ]; then
            fail "$name can skip but has no skip line in this check" >&2
            continue
        fi
        skip_code=0
        [[ "$properties" == *"SKIP_RETURN_CODE [==["* ]] && skip_code=$(sed -n 's/.*SKIP_RETURN_CODE \[==\[\([0-9]*\)\]==\].*/\1/p' <<<"$properties")
        add_case "${name}__skips" "$properties" "$skip_code" "$line"
        expected+=("${name}__skips Skipped")
        add_case "${name}__fails_with_the_word" "$properties" 1 "$failing_output
  $line
FAIL: the run printed \"$line\" and failed"
        expected+=("${name}__fails_with_the_word Failed")
        if [ "$skip_code" != 0 ]; then
            add_case "${name}__fails_after_its_skip_line" "$properties" 1 "$line
FAIL: the 64-bit test program ended with 1"
            expected+=("${name}__fails_after_its_skip_line Failed")
        fi
    done <"$work/skipping"
} >"$work/CTestTestfile.cmake"
[ $cases -gt 0 ] || fail "no test of $build can skip: run this on a build tree of the host preset"

results=$(ctest --test-dir "$work" 2>&1)
for entry in "${expected[@]}"; do
    name=${entry% *}
    want=${entry##* }
    got=$(sed -n "s/^.* Test *#[0-9]*: $name \.* *\(\*\*\*\)\{0,1\}\([A-Za-z]*\).*/\2/p" <<<"$results")
    if [ "$got" = "$want" ]; then
        echo "ok: ${name/__/: } (${got,,})"
    else
        fail "${name/__/: } is ${got:-not run}, not ${want,,}"
    fi
done
[ $status -eq 0 ] && echo "ok: only a skip is reported as a skip"
exit $status
