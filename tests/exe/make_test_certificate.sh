#!/usr/bin/env bash
# Makes a throwaway self-signed code-signing certificate for the tests:
# DIR/NAME.pem (the certificate) and DIR/NAME.p12 (key and certificate,
# protected by PASSWORD).
#   make_test_certificate.sh DIR NAME PASSWORD
set -eu
dir=$1 name=$2 password=$3
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$name" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$dir/$name.key" -out "$dir/$name.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$dir/$name.key" -in "$dir/$name.pem" -out "$dir/$name.p12" -passout "pass:$password"
rm -f "$dir/$name.key"
