"""The other side of the sealing interop check, using Python's cryptography package.

  aesgcm_peer.py open KEYHEX SEALED_FILE    prints the opened bytes as hex
  aesgcm_peer.py seal KEYHEX PLAIN_FILE OUT  writes "BNK1" | nonce | ciphertext | tag
"""
import os
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

MARKER = b"BNK1"


def main(argv):
    action, key = argv[1], bytes.fromhex(argv[2])
    with open(argv[3], "rb") as f:
        data = f.read()
    if action == "open":
        if not data.startswith(MARKER):
            sys.exit("not sealed")
        print(AESGCM(key).decrypt(data[4:16], data[16:], None).hex())
    elif action == "seal":
        nonce = os.urandom(12)
        with open(argv[4], "wb") as f:
            f.write(MARKER + nonce + AESGCM(key).encrypt(nonce, data, None))
    else:
        sys.exit("unknown action")


if __name__ == "__main__":
    main(sys.argv)
