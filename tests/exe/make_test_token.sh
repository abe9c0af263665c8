#!/usr/bin/env bash
# Puts the key and certificate of a PKCS#12 file on a new software token
# (SoftHSM) kept in DIR, the way a publisher loads a hardware token:
#   make_test_token.sh DIR P12 PASSWORD PIN
# With SOFTHSM2_CONF=DIR/softhsm2.conf, the token "tervalon" holds the key as
# pkcs11:token=tervalon;object=publisher;type=private and the certificate as
# ...;type=cert, behind the user PIN PIN.
set -euo pipefail
dir=$1 p12=$2 password=$3 pin=$4
module=/usr/lib/softhsm/libsofthsm2.so
for tool in softhsm2-util pkcs11-tool; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing; run tools/setup-debian"; exit 1; }
done
[ -r $module ] || { echo "FAIL: $module is missing; run tools/setup-debian"; exit 1; }

mkdir -p "$dir/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$dir/tokens" \
    >"$dir/softhsm2.conf"
export SOFTHSM2_CONF="$dir/softhsm2.conf"
softhsm2-util --init-token --free --label tervalon --so-pin "so-$pin" --pin "$pin" >/dev/null
export PASSWORD=$password
openssl pkcs12 -in "$p12" -passin env:PASSWORD -nocerts -nodes | openssl pkey -outform DER -out "$dir/key.der"
openssl pkcs12 -in "$p12" -passin env:PASSWORD -nokeys -clcerts | openssl x509 -outform DER -out "$dir/cert.der"
for object in privkey:key.der cert:cert.der; do
    pkcs11-tool --module $module --token-label tervalon --login --pin "$pin" \
        --write-object "$dir/${object#*:}" --type "${object%%:*}" --id 01 --label publisher >/dev/null
done
rm -f "$dir/key.der" "$dir/cert.der"
