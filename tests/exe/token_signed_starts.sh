#!/usr/bin/env bash
# A copy of the shipped 32-bit program signed through a PKCS#11 token must
# still start. signed_starts.sh signs its copy with tools/sign-program and a
# PKCS#12 file, then starts it under Wine; here it runs on a view of the
# source folder whose tools/sign-program first puts that file's key and
# certificate on a software token, then signs through the token with the
# real tools/sign-program, certificate read from the token.
#   token_signed_starts.sh SOURCE_DIR EXE
set -u
source_dir=$(cd "$1" && pwd)
exe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/token-signed-starts.XXXXXX")
trap 'rm -rf "$work"' EXIT

view="$work/source"
mkdir -p "$view/tools"
shopt -s nullglob dotglob
for entry in "$source_dir"/*; do
    [ "${entry##*/}" = tools ] || ln -s "$entry" "$view/"
done
for entry in "$source_dir"/tools/*; do
    [ "${entry##*/}" = sign-program ] || ln -s "$entry" "$view/tools/"
done
cat >"$view/tools/sign-program" <<EOF
#!/usr/bin/env bash
set -eu
"$source_dir/tests/exe/make_test_token.sh" "$work/token" "\$AUTORUN_SIGN_PKCS12" "\$AUTORUN_SIGN_PASSWORD" 1357
unset AUTORUN_SIGN_PKCS12
SOFTHSM2_CONF="$work/token/softhsm2.conf" AUTORUN_SIGN_PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so \\
    AUTORUN_SIGN_PKCS11_KEY="pkcs11:token=tervalon;object=publisher;type=private" \\
    AUTORUN_SIGN_PKCS11_CERT="pkcs11:token=tervalon;object=publisher;type=cert" AUTORUN_SIGN_PASSWORD=1357 \\
    "$source_dir/tools/sign-program" "\$@"
touch "$work/signed through the token"
EOF
chmod +x "$view/tools/sign-program"

"$source_dir/tests/exe/signed_starts.sh" "$view" "$exe" | tee "$work/said"
status=${PIPESTATUS[0]}
if [ $status -ne 0 ] || grep -q "SKIPPED:" "$work/said"; then
    exit $status
fi
if [ ! -f "$work/signed through the token" ]; then
    echo "FAIL: signed_starts.sh did not sign its copy with tools/sign-program, so not through the token"
    exit 1
fi
echo "ok: the copy that started was signed through a PKCS#11 token"
