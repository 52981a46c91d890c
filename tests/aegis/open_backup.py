#!/usr/bin/python3
"""Opens an encrypted Aegis backup independently of the program's own code.

Usage: open_backup.py <backup file> <password>

Prints one line per entry: type, name, issuer, note, secret, algo, digits and
period separated by tabs, with tabs, line ends and backslashes in texts
escaped as \\t, \\n, \\r and \\\\. Exit status 2 when the password opens no
slot, 3 when the file breaks a rule of the format written by the program.
"""
import base64
import hashlib
import json
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    path, password = sys.argv[1], sys.argv[2]
    raw = open(path, "rb").read()
    if any(b > 0x7E or (b < 0x20 and b not in (0x0A, 0x0D)) for b in raw):
        print("non-ASCII or control byte in the file", file=sys.stderr)
        return 3
    if raw.endswith(b"\n") or b"\n" in raw.replace(b"\r\n", b""):
        print("line ends are not CR LF only between lines", file=sys.stderr)
        return 3
    root = json.loads(raw.decode("ascii"))
    header = root["header"]
    master_key = None
    for slot in header["slots"]:
        if slot["type"] != 1:
            continue
        derived = hashlib.scrypt(password.encode("utf-8"), salt=bytes.fromhex(slot["salt"]),
                                 n=slot["n"], r=slot["r"], p=slot["p"], dklen=32,
                                 maxmem=128 * 1024 * 1024)
        params = slot["key_params"]
        try:
            master_key = AESGCM(derived).decrypt(bytes.fromhex(params["nonce"]),
                                                 bytes.fromhex(slot["key"]) + bytes.fromhex(params["tag"]), None)
            break
        except InvalidTag:
            continue
    if master_key is None:
        return 2
    params = header["params"]
    plaintext = AESGCM(master_key).decrypt(bytes.fromhex(params["nonce"]),
                                           base64.b64decode(root["db"], validate=True) + bytes.fromhex(params["tag"]),
                                           None)
    database = json.loads(plaintext.decode("utf-8"))
    out = []
    for entry in database["entries"]:
        info = entry["info"]
        fields = [entry["type"], entry["name"], entry["issuer"], entry["note"], info["secret"], info["algo"],
                  str(info["digits"]), str(info["period"])]
        out.append("\t".join(escape(f) for f in fields))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8", "surrogatepass"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
