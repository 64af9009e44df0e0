#!/usr/bin/env bash
# Computes the AES known answers of CryptoHelperTest with the openssl command line, which
# shares no code path with the client's padding and Base64 steps. The client pads with
# PKCS#7 itself and runs plain CFB-128, so the inputs here are padded by hand.
set -euo pipefail
key=$(printf '0123456789abcdef' | xxd -p)
iv=$(printf 'fedcba9876543210' | xxd -p)
aes() { openssl enc -aes-128-cfb -K "$key" -iv "$iv" -nopad | base64 -w0; echo; }
printf 'Quill host\x06\x06\x06\x06\x06\x06' | aes
printf '\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10' | aes
