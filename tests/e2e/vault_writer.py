"""An independent writer and reader of Vorlane vault files, for end-to-end tests.

Written from the file format alone (not from the program's code), so a test
can hand the program a vault made here and check a vault the program saved.

Vault file (version 3 written; 2 and 3 read), integers 32-bit little-endian:
    "VRLN" | version | flags (v3 only; bit 0 = keyfile) | memory KiB |
    iterations | lanes | salt (32) | nonce (12) | tag (16) | ciphertext
The header (everything before the tag: 62 bytes in v3, 61 in v2) is the
AES-256-GCM associated data. The key is Argon2id (v0x13, 32 bytes) over the
UTF-8 password, or under a keyfile over
    len(password bytes) as 32-bit LE | password bytes | SHA-256(keyfile).

Contents (the plaintext): schema (int32), then by schema the vault name,
hide codes, expiration sound, automatic save, TOTP-line field bits, entry
count and the entries. Strings are a LEB128 byte count and UTF-8 bytes.

Needs Debian's python3-argon2 and python3-cryptography: run with /usr/bin/python3.
"""

from __future__ import annotations

import base64
import dataclasses
import hashlib
import os
import struct
from typing import List, Optional

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

MAGIC = b"VRLN"
HEADER_V3 = 62
HEADER_V2 = 61
TAG_SIZE = 16
SALT_SIZE = 32
NONCE_SIZE = 12
KEY_SIZE = 32
DIGEST_SIZE = 32

# What the program writes, and the cheapest costs its reader accepts (for tests).
DEFAULT_COSTS = (262144, 4, 4)
TEST_COSTS = (65536, 1, 1)
MEMORY_RANGE = (65536, 1048576)
ITERATIONS_RANGE = (1, 12)
LANES_RANGE = (1, 16)

SHA1, SHA256, SHA512 = 0, 1, 2

FIELD_ISSUER, FIELD_ACCOUNT, FIELD_COUNTDOWN, FIELD_PROGRESS_BAR, FIELD_NOTE = 1, 2, 4, 8, 16

MAX_ENTRIES = 100000
MAX_NAME_UNITS = 100


class VaultFormatError(Exception):
    """The file or its contents break the format (what the program calls a cryptographic error)."""


@dataclasses.dataclass
class Entry:
    name: str
    secret: bytes
    digits: int = 6
    period: int = 30
    algorithm: int = SHA1
    issuer: str = ""
    account: str = ""
    notes: str = ""


@dataclasses.dataclass
class Vault:
    name: str
    entries: List[Entry] = dataclasses.field(default_factory=list)
    hide_codes: bool = False
    expiration_sound: bool = False
    automatic_save: bool = True
    fields: int = FIELD_PROGRESS_BAR  # bit set of FIELD_*
    schema: int = 8  # the schema the contents were read in (or are to be written in)


@dataclasses.dataclass
class Header:
    version: int
    keyfile: bool
    memory_kib: int
    iterations: int
    lanes: int
    salt: bytes
    nonce: bytes
    header_bytes: bytes


# ---------------------------------------------------------------- text


def utf8(text: str) -> bytes:
    """UTF-8 as the program encodes it: a lone surrogate becomes U+FFFD."""
    return "".join("\ufffd" if 0xD800 <= ord(c) <= 0xDFFF else c for c in text).encode("utf-8")


def utf16_units(text: str) -> int:
    return len(text.encode("utf-16-le")) // 2


def _is_blank(text: str) -> bool:
    return text.strip() == ""


# ---------------------------------------------------------------- contents


def _int32(value: int) -> bytes:
    return struct.pack("<i", value)


def _string(text: str) -> bytes:
    data = utf8(text)
    n = len(data)
    prefix = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            prefix.append(byte | 0x80)
        else:
            prefix.append(byte)
            break
    return bytes(prefix) + data


def _base32(secret: bytes) -> str:
    return base64.b32encode(secret).decode("ascii").rstrip("=")


def build_contents(vault: Vault, schema: Optional[int] = None) -> bytes:
    """The plaintext of a vault in the given schema (default: vault.schema, normally 8).

    Schemas below 8 exist so tests can hand the program older contents; the
    fields a schema lacks are simply not written.
    """
    schema = vault.schema if schema is None else schema
    if not 1 <= schema <= 8:
        raise ValueError("schema must be 1 to 8")
    out = bytearray(_int32(schema))
    if schema >= 4:
        out += _string(vault.name)
    out.append(1 if vault.hide_codes else 0)
    if schema >= 2:
        out.append(1 if vault.expiration_sound else 0)
    if schema >= 5:
        out.append(1 if vault.automatic_save else 0)
    if schema >= 7:
        out += _int32(vault.fields)
    out += _int32(len(vault.entries))
    for e in vault.entries:
        if schema <= 2:  # layout A
            out += _string(e.name) + _string(_base32(e.secret))
            out += _int32(e.digits) + _int32(e.period) + _int32(e.algorithm)
        elif schema <= 5:  # layout B
            out += _string(e.name) + _string(e.issuer) + _string(e.account) + _string(_base32(e.secret))
            out += _int32(e.digits) + _int32(e.period) + _int32(e.algorithm) + _string(e.notes)
        else:  # layout C
            out += _string(e.name) + _string(e.issuer) + _string(e.account)
            out += _int32(len(e.secret)) + e.secret
            out += _int32(e.digits) + _int32(e.period) + _int32(e.algorithm) + _string(e.notes)
    return bytes(out)


class _Reader:
    def __init__(self, data: bytes):
        self.data = data
        self.pos = 0

    def take(self, n: int) -> bytes:
        if n < 0 or self.pos + n > len(self.data):
            raise EOFError("contents ended early")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def int32(self) -> int:
        return struct.unpack("<i", self.take(4))[0]

    def boolean(self) -> bool:
        return self.take(1)[0] != 0

    def string(self) -> str:
        n = shift = 0
        for i in range(5):
            byte = self.take(1)[0]
            n |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                break
        else:
            raise ValueError("malformed string length")
        if n > 0x7FFFFFFF:
            raise ValueError("string length too large")
        return self.take(n).decode("utf-8", errors="replace")


def _decode_base32(text: str) -> bytes:
    cleaned = "".join(c for c in text.upper() if c not in " -=")
    if not cleaned or any(c not in "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567" for c in cleaned):
        raise VaultFormatError("Vault contains an invalid TOTP entry.")
    return base64.b32decode(cleaned + "=" * (-len(cleaned) % 8))


def parse_contents(data: bytes, vault_path: Optional[str] = None) -> Vault:
    """Reads contents of schema 1 to 8 with the program's checks.

    vault_path supplies the vault name for schemas 1 to 3 (file name without
    its last extension). Format faults raise VaultFormatError; contents
    that end early raise EOFError.
    """
    r = _Reader(data)
    schema = r.int32()
    if not 1 <= schema <= 8:
        raise VaultFormatError(f"Unsupported vault schema: {schema}.")
    if schema >= 4:
        name = r.string()
    else:
        base = os.path.basename(vault_path or "")
        name = base.rsplit(".", 1)[0] if "." in base else base
    if _is_blank(name) or utf16_units(name) > MAX_NAME_UNITS:
        raise VaultFormatError("Vault contains an invalid vault name.")
    hide = r.boolean()
    sound = r.boolean() if schema >= 2 else False
    autosave = r.boolean() if schema >= 5 else True
    fields = r.int32() if schema >= 7 else FIELD_PROGRESS_BAR
    if fields & ~0x1F:
        raise VaultFormatError("Vault contains invalid TOTP screen settings.")
    if schema < 8:
        fields &= ~FIELD_NOTE
    count = r.int32() & 0xFFFFFFFF
    if count > MAX_ENTRIES:
        raise VaultFormatError("Invalid vault entry count.")
    entries = []
    for _ in range(count):
        e_name = r.string()
        issuer = account = notes = ""
        if schema >= 3:
            issuer, account = r.string(), r.string()
        if schema >= 6:
            length = r.int32()
            if not 1 <= length <= 1024:
                raise VaultFormatError("Vault contains an invalid TOTP secret length.")
            secret = r.take(length)
        else:
            secret_text = r.string()
        digits, period, algorithm = r.int32(), r.int32(), r.int32()
        if schema >= 3:
            notes = r.string()
        if schema < 6:
            secret = _decode_base32(secret_text)
        if (_is_blank(e_name) or not secret or not 6 <= digits <= 10 or not 5 <= period <= 300
                or not 0 <= algorithm <= 2):
            raise VaultFormatError("Vault contains an invalid TOTP entry.")
        entries.append(Entry(e_name, secret, digits, period, algorithm, issuer, account, notes))
    if r.pos != len(data):
        raise VaultFormatError("Unexpected trailing vault data.")
    return Vault(name, entries, hide, sound, autosave, fields, schema)


# ---------------------------------------------------------------- file


def keyfile_digest(keyfile_bytes: bytes) -> bytes:
    return hashlib.sha256(keyfile_bytes).digest()


def argon2_input(password: str, digest: Optional[bytes]) -> bytes:
    pw = utf8(password)
    if not digest:
        return pw
    if len(digest) != DIGEST_SIZE:
        raise ValueError("keyfile digest must be 32 bytes")
    return struct.pack("<i", len(pw)) + pw + digest


def derive_key(password: str, digest: Optional[bytes], salt: bytes, memory_kib: int, iterations: int,
               lanes: int) -> bytes:
    return hash_secret_raw(argon2_input(password, digest), salt, time_cost=iterations, memory_cost=memory_kib,
                           parallelism=lanes, hash_len=KEY_SIZE, type=Type.ID, version=19)


def build_header(keyfile: bool, memory_kib: int, iterations: int, lanes: int, salt: bytes, nonce: bytes,
                 version: int = 3) -> bytes:
    if len(salt) != SALT_SIZE or len(nonce) != NONCE_SIZE:
        raise ValueError("salt must be 32 bytes and nonce 12 bytes")
    head = MAGIC + bytes([version])
    if version == 3:
        head += bytes([1 if keyfile else 0])
    elif keyfile:
        raise ValueError("version 2 files have no keyfile")
    return head + struct.pack("<iii", memory_kib, iterations, lanes) + salt + nonce


def encrypt_contents(contents: bytes, password: str, *, keyfile_digest: Optional[bytes] = None,
                     costs=TEST_COSTS, salt: Optional[bytes] = None, nonce: Optional[bytes] = None,
                     version: int = 3) -> bytes:
    """A complete vault file around the given contents."""
    if not password:
        raise ValueError("password must not be empty")
    salt = os.urandom(SALT_SIZE) if salt is None else salt
    nonce = os.urandom(NONCE_SIZE) if nonce is None else nonce
    memory_kib, iterations, lanes = costs
    header = build_header(bool(keyfile_digest), memory_kib, iterations, lanes, salt, nonce, version)
    key = derive_key(password, keyfile_digest if version == 3 else None, salt, memory_kib, iterations, lanes)
    sealed = AESGCM(key).encrypt(nonce, contents, header)  # ciphertext followed by the tag
    return header + sealed[-TAG_SIZE:] + sealed[:-TAG_SIZE]


def write_vault(vault: Vault, password: str, **options) -> bytes:
    """The bytes of a vault file holding `vault` (schema vault.schema, normally 8).

    Options as encrypt_contents: keyfile_digest, costs=(KiB, iterations,
    lanes), salt, nonce, version (3, or 2 for an older file without keyfile).
    """
    return encrypt_contents(build_contents(vault), password, **options)


def save_vault(path: str, vault: Vault, password: str, **options) -> None:
    data = write_vault(vault, password, **options)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)


def parse_header(data: bytes) -> Header:
    """The header of a v2 or v3 file: length, magic, version and flags checked (costs: check_costs)."""
    if len(data) < HEADER_V2 + TAG_SIZE:
        raise VaultFormatError("Encrypted data is invalid.")
    if data[:4] != MAGIC:
        raise VaultFormatError("Invalid Vorlane vault.")
    version = data[4]
    if version == 2:
        size, keyfile = HEADER_V2, False
    elif version == 3:
        if len(data) < HEADER_V3 + TAG_SIZE:
            raise VaultFormatError("Encrypted data is invalid.")
        if data[5] & 0xFE:
            raise VaultFormatError("Vault uses unsupported encryption flags.")
        size, keyfile = HEADER_V3, bool(data[5] & 1)
    else:
        raise VaultFormatError(f"Unsupported vault version: {version}.")
    memory_kib, iterations, lanes = struct.unpack_from("<iii", data, size - 44 - 12)
    salt = data[size - 44:size - 12]
    nonce = data[size - 12:size]
    return Header(version, keyfile, memory_kib, iterations, lanes, salt, nonce, data[:size])


def check_costs(header: Header) -> None:
    if not MEMORY_RANGE[0] <= header.memory_kib <= MEMORY_RANGE[1]:
        raise VaultFormatError("Invalid Argon2 memory parameter.")
    if not ITERATIONS_RANGE[0] <= header.iterations <= ITERATIONS_RANGE[1]:
        raise VaultFormatError("Invalid Argon2 iteration parameter.")
    if not LANES_RANGE[0] <= header.lanes <= LANES_RANGE[1]:
        raise VaultFormatError("Invalid Argon2 parallelism parameter.")


def decrypt_vault(data: bytes, password: str, keyfile_digest: Optional[bytes] = None) -> bytes:
    """The contents of a vault file; raises VaultFormatError on any fault, a failed tag included."""
    header = parse_header(data)
    if header.keyfile and (keyfile_digest is None or len(keyfile_digest) != DIGEST_SIZE):
        raise VaultFormatError("This vault requires a keyfile.")
    check_costs(header)
    key = derive_key(password, keyfile_digest if header.keyfile else None, header.salt, header.memory_kib,
                     header.iterations, header.lanes)
    size = len(header.header_bytes)
    tag, ciphertext = data[size:size + TAG_SIZE], data[size + TAG_SIZE:]
    try:
        return AESGCM(key).decrypt(header.nonce, ciphertext + tag, header.header_bytes)
    except Exception as error:  # cryptography raises InvalidTag
        raise VaultFormatError("The authentication tag does not match.") from error


def read_vault(data: bytes, password: str, keyfile_digest: Optional[bytes] = None,
               vault_path: Optional[str] = None) -> Vault:
    return parse_contents(decrypt_vault(data, password, keyfile_digest), vault_path)


def load_vault(path: str, password: str, keyfile_digest: Optional[bytes] = None) -> Vault:
    with open(path, "rb") as f:
        return read_vault(f.read(), password, keyfile_digest, path)
