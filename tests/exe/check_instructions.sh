#!/usr/bin/env bash
# The shipped program must run on an 80386: its whole code, disassembled,
# holds no instruction a later processor brought. A Pentium, K6, 6x86 or 486
# faults on the first of them, before the menu draws anything.
set -u
exe=${1:?usage: check_instructions.sh PROGRAM.EXE}
if [ ! -f "$exe" ]; then
    echo "FAIL: $exe is missing; build the win32 preset first"
    exit 1
fi
listing=$(i686-w64-mingw32-objdump -d --no-show-raw-insn "$exe") || { echo "FAIL: objdump cannot read $exe"; exit 1; }
code=$(grep -cE '^ *[0-9a-f]+:' <<<"$listing")
if [ "$code" -lt 100 ]; then
    echo "FAIL: only $code instructions disassembled from $exe"
    exit 1
fi

# Mnemonics as objdump writes them (AT&T syntax, with or without a size
# suffix), each with the processor that brought it.
newer=(
    'cmov[a-z]*:Pentium Pro conditional move'
    'fcmov[a-z]*:Pentium Pro floating-point conditional move'
    'f(u)?comip?:Pentium Pro floating-point compare to flags'
    'bswap[lq]?:486 byte swap'
    'xadd[bwlq]?:486 exchange and add'
    'cmpxchg[bwlq]?:486 compare and exchange'
    'cmpxchg(8|16)b:Pentium compare and exchange of 8 bytes'
    'cpuid:486 processor identification'
    'rdtscp?:Pentium time-stamp counter'
    'rdpmc:Pentium Pro performance counter'
    'sys(enter|exit|call|ret):Pentium II fast system call'
    'ud[012]:Pentium Pro undefined instruction'
    'nop[wlq]:Pentium Pro long NOP (0F 1F)'
    'endbr(32|64):control-flow hint, invalid before the Pentium Pro'
    'emms|femms:MMX'
    '(ld|st)mxcsr|fxsave|fxrstor:SSE state'
    'prefetch[a-z0-9]*:prefetch'
    '[lms]fence:memory fence'
    'clflush[a-z]*|movnti:SSE2 cache control'
    'popcnt[wlq]?|lzcnt[wlq]?|tzcnt[wlq]?|movbe[wlq]?|crc32[bwlq]?:later integer extension'
)
# objdump writes prefixes before the mnemonic: "lock cmpxchg", "cs nopw".
prefixes='((lock|rep[a-z]*|data16|addr16|[c-gs]s|notrack|bnd) +)*'
status=0
for entry in "${newer[@]}"; do
    pattern=${entry%%:*}
    what=${entry#*:}
    found=$(grep -E $'^ *[0-9a-f]+:\t *'"$prefixes($pattern)"'( |$)' <<<"$listing")
    if [ -n "$found" ]; then
        echo "FAIL: $exe holds $(wc -l <<<"$found") instruction(s) of the $what:"
        head -n 5 <<<"$found"
        status=1
    fi
done
# Any MMX or SSE (or later vector) register, whatever the instruction.
found=$(grep -E '%(mm[0-7]|[xyz]mm[0-9]+|k[0-7])\b' <<<"$listing")
if [ -n "$found" ]; then
    echo "FAIL: $exe uses MMX or SSE registers in $(wc -l <<<"$found") instruction(s):"
    head -n 5 <<<"$found"
    status=1
fi
[ $status -eq 0 ] && echo "ok: $code instructions in $exe, none newer than the 80386"
exit $status
