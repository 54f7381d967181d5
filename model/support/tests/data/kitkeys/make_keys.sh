#!/bin/sh
# Makes the fixed RSA keys of the kit-tool tests (run once; the PEM files are committed so that golden files stay
# the same): a trust anchor, an intermediate signer, a kit developer and an outsider, each as an unprotected
# PKCS #8 private key and a public key; the developer's key also protected by the tests' build password.
set -e
cd "$(dirname "$0")"
for name in anchor intermediate developer outsider; do
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key.pem" 2>/dev/null
    openssl pkey -in "$name.key.pem" -pubout -out "$name.pub.pem"
done
openssl pkcs8 -topk8 -v2 aes-256-cbc -in developer.key.pem -passout pass:'build secret 7' -out developer.protected.pem
