#!/usr/bin/env bash
# Each program's entry must end the process through ExitProcess, not return.
# On Windows NT and later a return from the entry ends only the main thread:
# the process, with the disc's program file open, lives on while any other
# thread does (the loader's workers, a thread the shell left behind), and its
# exit code is whatever the register held. Under Wine the process has no
# other thread, so no end-to-end test can see it.
#
# From the entry address, the code must reach a call through ExitProcess's
# slot of the import address table in straight-line code: before it, no
# return and no jump of any kind, which could leave it out. A jump through
# the slot itself, as a compiler may make of the last call, counts as a call.
#   check_entry.sh WIN32_EXE WIN64_EXE
set -u
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
[ $# -eq 2 ] || { echo "usage: check_entry.sh WIN32_EXE WIN64_EXE"; exit 2; }
for exe in "$@"; do
    if [ ! -f "$exe" ]; then
        fail "$exe is missing; build the win32 and win64 presets first"
        continue
    fi
    header=$(x86_64-w64-mingw32-objdump -p "$exe") || { fail "objdump cannot read $exe"; continue; }
    entry=$(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/^start address 0x0*\([0-9a-f]*\)$/\1/p')
    base=$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$header")
    if grep -q 'file format pei-i386' <<<"$header"; then
        objdump=i686-w64-mingw32-objdump slot_size=4
    else
        objdump=x86_64-w64-mingw32-objdump slot_size=8
    fi
    [ -n "$entry" ] && [ -n "$base" ] || { fail "no entry address or image base in $exe"; continue; }

    # The import tables list each DLL's row (its import address table, "First
    # Thunk", is the last column) and then its calls in table order: the
    # call's slot is that table's address plus its index times the slot size.
    where=$(awk '
        /^ [0-9a-f]+\t[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+$/ {table = $6; index_ = 0; next}
        /^\tDLL Name: / {dll = $3; next}
        dll == "KERNEL32.dll" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {
            if ($3 == "ExitProcess") {print table, index_; exit}
            index_++
        }' <<<"$header")
    slot=""
    [ -n "$where" ] && slot=$(printf '%x' $((16#$base + 16#${where% *} + ${where#* } * slot_size)))
    [ -n "$slot" ] || { fail "$exe does not import ExitProcess from KERNEL32.dll"; continue; }

    # objdump writes a call through a slot as "call *0xADDR" in 32-bit code
    # and as "call *0xOFF(%rip)  # 0xADDR" in 64-bit code.
    listing=$($objdump -d --no-show-raw-insn --start-address=0x$entry --stop-address=$((16#$entry + 512)) "$exe" |
        grep -E $'^ *[0-9a-f]+:\t')
    verdict=$(awk -v slot="$slot" '
        {
            line = $0
            sub(/^ *[0-9a-f]+:\t */, "", line)
            mnemonic = line
            sub(/ .*/, "", mnemonic)
            if (mnemonic ~ /^(call|jmp)/ && (line ~ ("\\*0x0*" slot "( |$)") || line ~ ("# 0x0*" slot "( |$)"))) {
                print "ok"; exit
            }
            if (mnemonic ~ /^(ret|lret|iret|j|loop|jmp|ljmp|hlt|ud2|int3)/) {
                print "stops: " $0; exit
            }
            count++
        }
        END {if (count > 0 && NR == count) print "none"}' <<<"$listing")
    case "$verdict" in
        ok) echo "checked: $exe, its entry at 0x$entry calls ExitProcess (slot 0x$slot) in straight-line code" ;;
        stops:*) fail "$exe's entry at 0x$entry leaves its straight line before calling ExitProcess (slot 0x$slot): ${verdict#stops: }" ;;
        *) fail "$exe's entry at 0x$entry does not call ExitProcess (slot 0x$slot) in its first 512 bytes" ;;
    esac
done
[ $status -eq 0 ] && echo "ok: each program's entry ends the process through ExitProcess"
exit $status
