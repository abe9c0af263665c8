#!/usr/bin/env bash
# Makes a throwaway RFC 3161 timestamp authority for the signing tests in DIR:
# its self-signed certificate DIR/tsa.pem (valid for 30 days, longer than the
# test signing certificate's two) and key, and DIR/ts.cnf, the configuration
# `openssl ts -reply` answers with (tests/exe/timestamp_service.pl).
#   make_test_timestamp_authority.sh DIR
set -eu
dir=$1
mkdir -p "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Tervalon test timestamps" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,timeStamping" \
    -keyout "$dir/tsa.key" -out "$dir/tsa.pem" 2>/dev/null
echo 01 >"$dir/serial"
cat >"$dir/ts.cnf" <<END
[tsa]
default_tsa = test_tsa
[test_tsa]
serial = $dir/serial
signer_cert = $dir/tsa.pem
certs = $dir/tsa.pem
signer_key = $dir/tsa.key
crypto_device = builtin
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
END
