#!/usr/bin/env bash
# The Windows builds have no C run-time start-up code, so nothing would run a
# global's constructor: a global that needs one would start the menu with it
# silently unconstructed. No object of the program may carry one.
set -u
status=0
for build in "$@"; do
    count=0
    while IFS= read -r -d '' object; do
        count=$((count + 1))
        sections=$(x86_64-w64-mingw32-objdump -h "$object" | awk '$1 ~ /^[0-9]+$/ {print $2}')
        found=$(grep -E '^\.(ctors|dtors|init_array|fini_array)|^\.CRT\$X[CI]' <<<"$sections")
        if [ -n "$found" ]; then
            echo "FAIL: $object has start-up sections:" $found
            status=1
        fi
    done < <(find "$build/CMakeFiles/autorun.dir" -name '*.obj' -print0 2>/dev/null)
    if [ $count -eq 0 ]; then
        echo "FAIL: no objects of autorun.exe under $build; build its preset first"
        status=1
        continue
    fi
    echo "checked: $count objects under $build"
done
[ $status -eq 0 ] && echo "ok: no global needs start-up code"
exit $status
