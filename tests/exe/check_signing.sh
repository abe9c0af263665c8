#!/usr/bin/env bash
# tools/sign-program with a throwaway self-signed certificate, along one of
# its two roads: ROAD pkcs12 signs with the certificate's PKCS#12 file,
# pkcs11 with the same key on a software token (SoftHSM), as a publisher
# signs with a hardware token. The signature of each signed copy must be
# valid for that certificate and no other, cover every byte of the program,
# and leave its resources as they were. Without a certificate, or with a
# wrong password or PIN, the tool must sign nothing.
#   check_signing.sh SOURCE_DIR CHECK_RESOURCES ROAD EXE...
set -u
source_dir=$1
check_resources=$2
road=$3
shift 3
sign="$source_dir/tools/sign-program"

for tool in openssl osslsigncode; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing; run tools/setup-debian"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

u32() { od -An -tu4 --endian=little -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 --endian=little -j "$2" -N2 "$1" | tr -d ' '; }

publisher="$work/Tervalon test publisher"
"$source_dir/tests/exe/make_test_certificate.sh" "$work" "Tervalon test publisher" "pass word 1" || exit 1
"$source_dir/tests/exe/make_test_certificate.sh" "$work" "Someone else" "other" || exit 1
unset AUTORUN_SIGN_PKCS12 AUTORUN_SIGN_PASSWORD AUTORUN_SIGN_PKCS11_MODULE AUTORUN_SIGN_PKCS11_KEY \
    AUTORUN_SIGN_PKCS11_CERT AUTORUN_SIGN_PKCS11_ENGINE AUTORUN_SIGN_TIMESTAMP_URL SOURCE_DATE_EPOCH

# by_file and by_token SECRET FILE [CERTIFICATE] sign along each road, with
# SECRET as the password or PIN; the token road takes its certificate from
# the PEM file unless told otherwise.
by_file() { AUTORUN_SIGN_PKCS12="$publisher.p12" AUTORUN_SIGN_PASSWORD=$1 "$sign" "$2"; }
by_token() {
    AUTORUN_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so \
        AUTORUN_SIGN_PKCS11_KEY="pkcs11:token=tervalon;object=publisher;type=private" \
        AUTORUN_SIGN_PKCS11_CERT=${3:-$publisher.pem} AUTORUN_SIGN_PASSWORD=$1 "$sign" "$2"
}
case $road in
    pkcs12)
        sign_with=by_file secret="pass word 1"
        ;;
    pkcs11)
        sign_with=by_token secret=2468
        "$source_dir/tests/exe/make_test_token.sh" "$work/token" "$publisher.p12" "pass word 1" $secret || exit 1
        export SOFTHSM2_CONF="$work/token/softhsm2.conf"
        ;;
    *)
        echo "usage: check_signing.sh SOURCE_DIR CHECK_RESOURCES pkcs12|pkcs11 EXE..."
        exit 2
        ;;
esac

for exe in "$@"; do
    if [ ! -f "$exe" ]; then
        fail "$exe is missing; build the win32 and win64 presets first"
        continue
    fi
    name=$(basename "$(dirname "$exe")")
    mkdir -p "$work/$name"
    copy="$work/$name/autorun.exe"

    cp "$exe" "$copy"
    said=$("$sign" "$copy" 2>&1)
    code=$?
    if [ $code -eq 3 ] && grep -q "no certificate" <<<"$said" && cmp -s "$exe" "$copy"; then
        echo "ok: $name: without a certificate sign-program says so and signs nothing"
    else
        fail "$name: without a certificate sign-program exited $code, said \"$said\", or changed the file"
    fi

    said=$($sign_with "wrong $secret" "$copy" 2>&1)
    code=$?
    if [ $code -ne 0 ] && [ $code -ne 3 ] && grep -q "left as it was" <<<"$said" && cmp -s "$exe" "$copy"; then
        echo "ok: $name: with a wrong password or PIN sign-program fails and signs nothing"
    else
        fail "$name: with a wrong password or PIN sign-program exited $code, said \"$said\", or changed the file"
    fi

    if ! $sign_with "$secret" "$copy" >"$work/log" 2>&1; then
        cat "$work/log"
        fail "$name: sign-program failed"
        continue
    fi

    report=$(osslsigncode verify -in "$copy" -CAfile "$publisher.pem" 2>&1)
    if [ $? -eq 0 ] && grep -q "^Signature verification: ok" <<<"$report" &&
            grep -q "Subject: /CN=Tervalon test publisher" <<<"$report" &&
            grep -q "^Message digest algorithm  : SHA256" <<<"$report"; then
        echo "ok: $name: SHA-256 signature verified against the test certificate"
    else
        echo "$report"
        fail "$name: the signature does not verify against the certificate it was made with"
    fi
    if osslsigncode verify -in "$copy" -CAfile "$work/Someone else.pem" >/dev/null 2>&1; then
        fail "$name: the signature also verifies against an unrelated certificate"
    else
        echo "ok: $name: the signature does not verify against another certificate"
    fi

    # Whole file: the signature is the last thing in it, and everything before
    # it is the program as built (up to the checksum and the pointer to the
    # signature, which signing fills in) and zero padding.
    pe=$(u32 "$copy" 60)
    case $(u16 "$copy" $((pe + 24))) in
        267) directories=$((pe + 24 + 96)) ;;
        523) directories=$((pe + 24 + 112)) ;;
        *) fail "$name: unknown optional header"; continue ;;
    esac
    checksum=$((pe + 24 + 64))
    entry=$((directories + 4 * 8))
    table=$(u32 "$copy" $entry)
    table_size=$(u32 "$copy" $((entry + 4)))
    size=$(stat -c %s "$copy")
    original=$(stat -c %s "$exe")
    padding=$((table - original))
    if [ "$table" -gt 0 ] && [ $((table + table_size)) -eq "$size" ] && [ $padding -ge 0 ] && [ $padding -lt 8 ] &&
            cmp -s -n $checksum "$exe" "$copy" &&
            cmp -s -i $((checksum + 4)) -n $((entry - checksum - 4)) "$exe" "$copy" &&
            cmp -s -i $((entry + 8)) -n $((original - entry - 8)) "$exe" "$copy" &&
            [ -z "$(tail -c +$((original + 1)) "$copy" | head -c $padding | tr -d '\0')" ]; then
        echo "ok: $name: the signature ends the file and follows the program's own bytes"
    else
        fail "$name: the signed file is not the program followed by its signature" \
            "(signature at $table, $table_size bytes; file $size, program $original bytes)"
    fi
    # One changed byte anywhere in the program must break the signature: in
    # the DOS stub, in the middle, and the program's last byte.
    for at in 78 $((original / 2)) $((original - 1)); do
        cp "$copy" "$work/tampered.exe"
        byte=$(od -An -tu1 -j $at -N1 "$copy" | tr -d ' ')
        printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
            dd of="$work/tampered.exe" bs=1 seek=$at conv=notrunc status=none
        report=$(osslsigncode verify -in "$work/tampered.exe" -CAfile "$publisher.pem" 2>&1)
        if [ $? -ne 0 ] && grep -q "^Calculated message digest.*MISMATCH" <<<"$report"; then
            echo "ok: $name: a byte changed at $at no longer matches the signed digest"
        else
            fail "$name: a byte changed at $at leaves the signed digest matching: the signature does not cover it"
        fi
    done

    # The token signs as the file does: with the same key, certificate and
    # signing time both roads give the same bytes, here with the certificate
    # read from the token.
    if [ "$road" = pkcs11 ]; then
        cp "$exe" "$work/by-file.exe"
        cp "$exe" "$work/by-token.exe"
        if SOURCE_DATE_EPOCH=1700000000 by_file "pass word 1" "$work/by-file.exe" >"$work/log" 2>&1 &&
                SOURCE_DATE_EPOCH=1700000000 by_token $secret "$work/by-token.exe" \
                    "pkcs11:token=tervalon;object=publisher;type=cert" >>"$work/log" 2>&1 &&
                cmp -s "$work/by-file.exe" "$work/by-token.exe"; then
            echo "ok: $name: the token, with its certificate on it, signs the same bytes as the PKCS#12 file"
        else
            cat "$work/log"
            fail "$name: the token and the PKCS#12 file, same key and time, do not sign the same bytes"
        fi
    fi

    if "$check_resources" "$source_dir/res" "$copy" >"$work/log"; then
        echo "ok: $name: the signed copy passes the resource check"
    else
        grep FAIL "$work/log"
        fail "$name: the signed copy fails the resource check"
    fi
done

# A timestamped signature outlives its certificate. The test's own timestamp
# service, on the loopback address, stamps one copy; at a time after the
# certificate's expiry that copy still verifies and a copy signed without a
# timestamp does not. With the service gone, signing fails and leaves the
# file as it was.
exe=$1
tsa="$work/timestamps"
"$source_dir/tests/exe/make_test_timestamp_authority.sh" "$tsa" || exit 1
coproc SERVICE { exec perl "$source_dir/tests/exe/timestamp_service.pl" "$tsa/ts.cnf" "$tsa"; }
service=$SERVICE_PID
trap 'kill $service 2>/dev/null; rm -rf "$work"' EXIT
# It prints its port once it listens; only a hang reaches the limit.
if ! read -r -t 60 port <&"${SERVICE[0]}"; then
    fail "the timestamp service did not start: $(cat "$tsa/service.log" 2>/dev/null)"
    exit 1
fi
url=http://127.0.0.1:$port
verify() { osslsigncode verify -in "$1" -CAfile "$publisher.pem" -TSA-CAfile "$tsa/tsa.pem" "${@:2}" 2>&1; }
expiry=$(date -d "$(openssl x509 -enddate -noout -in "$publisher.pem" | cut -d= -f2)" +%s)
later=$((expiry + 86400))

cp "$exe" "$work/stamped.exe"
cp "$exe" "$work/unstamped.exe"
if AUTORUN_SIGN_TIMESTAMP_URL=$url $sign_with "$secret" "$work/stamped.exe" >"$work/log" 2>&1 &&
        $sign_with "$secret" "$work/unstamped.exe" >>"$work/log" 2>&1; then
    report=$(verify "$work/stamped.exe")
    if [ $? -eq 0 ] && grep -q "^Timestamp Server Signature verification: ok" <<<"$report" &&
            grep -q "Issuer: /CN=Tervalon test timestamps" <<<"$report" &&
            grep -q "^Signature verification: ok" <<<"$report"; then
        echo "ok: the signature made through $url carries its timestamp and verifies"
    else
        echo "$report"
        fail "the signature made through the timestamp service does not carry a verified timestamp"
    fi
    report=$(verify "$work/stamped.exe" -time $later)
    if [ $? -eq 0 ] && grep -q "^Signature verification: ok" <<<"$report"; then
        echo "ok: a day after the certificate expired the timestamped signature still verifies"
    else
        echo "$report"
        fail "a day after the certificate expired the timestamped signature no longer verifies"
    fi
    report=$(verify "$work/unstamped.exe" -time $later)
    if [ $? -ne 0 ] && grep -q "certificate has expired" <<<"$report" && verify "$work/unstamped.exe" >/dev/null; then
        echo "ok: a signature without a timestamp verifies until the certificate expires, and not after"
    else
        echo "$report"
        fail "a signature without a timestamp is not valid before and invalid after the certificate's expiry"
    fi
else
    cat "$work/log"
    fail "sign-program failed with the timestamp service"
fi

kill $service
wait $service 2>/dev/null
cp "$exe" "$work/refused.exe"
said=$(AUTORUN_SIGN_TIMESTAMP_URL=$url $sign_with "$secret" "$work/refused.exe" 2>&1)
code=$?
if [ $code -ne 0 ] && [ $code -ne 3 ] && grep -q "^sign-program: the timestamp server $url gave no timestamp" <<<"$said" &&
        cmp -s "$exe" "$work/refused.exe"; then
    echo "ok: with the timestamp service gone sign-program fails, says so and leaves the file as it was"
else
    fail "with the timestamp service gone sign-program exited $code, said \"$said\", or changed the file"
fi
exit $status
