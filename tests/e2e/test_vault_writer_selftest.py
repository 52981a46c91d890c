"""Checks the test-side vault writer and reader against the file format and against each other."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402

SALT = bytes(range(32))
NONCE = bytes(range(100, 112))


def sample_vault(**overrides):
    entries = [
        vw.Entry("GitHub", b"12345678901234567890", 6, 30, vw.SHA1, "GitHub Inc", "me@example.com", "main"),
        vw.Entry("Bank \u00e9\U0001F600", bytes(range(1, 33)), 8, 60, vw.SHA256),
        vw.Entry("Ops", b"\xff" * 64, 10, 300, vw.SHA512, notes="rotate"),
    ]
    fields = dict(name="Work", entries=entries, hide_codes=True, expiration_sound=True, automatic_save=False,
                  fields=vw.FIELD_ISSUER | vw.FIELD_NOTE)
    fields.update(overrides)
    return vw.Vault(**fields)


class KnownAnswers(unittest.TestCase):
    def test_header_layout(self):
        header = vw.build_header(True, 65536, 1, 1, SALT, NONCE)
        expected = bytes.fromhex(
            "56524c4e"  # "VRLN"
            "03"  # version
            "01"  # flags: keyfile
            "00000100"  # 65536 KiB, little-endian
            "01000000"  # iterations
            "01000000"  # lanes
        ) + SALT + NONCE
        self.assertEqual(header, expected)
        self.assertEqual(len(header), 62)
        legacy = vw.build_header(False, 262144, 4, 4, SALT, NONCE, version=2)
        self.assertEqual(legacy[:17], bytes.fromhex("56524c4e02" "00000400" "04000000" "04000000"))
        self.assertEqual(len(legacy), 61)

    def test_empty_vault_contents(self):
        # Schema, name, three bools, field set and a count of 0: 15 bytes plus the name.
        contents = vw.build_contents(vw.Vault("V"))
        self.assertEqual(contents, bytes.fromhex("08000000" "0156" "000001" "08000000" "00000000"))

    def test_entry_layout_c(self):
        vault = vw.Vault("V", [vw.Entry("N", b"\x01\x02", 6, 30, vw.SHA256, "I", "", "x")])
        self.assertEqual(vw.build_contents(vault)[17:], bytes.fromhex(
            "014e" "0149" "00" "02000000" "0102" "06000000" "1e000000" "01000000" "0178"))

    def test_string_length_prefix_is_leb128_of_utf8_bytes(self):
        self.assertEqual(vw._string("a" * 200)[:2], bytes.fromhex("c801"))
        self.assertEqual(vw._string("\u00e9"), bytes.fromhex("02c3a9"))
        self.assertEqual(vw._string("\ud800"), bytes.fromhex("03efbfbd"))  # lone surrogate

    def test_keyfile_form_counts_utf8_bytes(self):
        data = vw.argon2_input("\u00e9", b"\xaa" * 32)
        self.assertEqual(len(data), 38)
        self.assertEqual(data[:6], bytes.fromhex("02000000c3a9"))
        self.assertEqual(vw.argon2_input("pw", None), b"pw")

    def test_argon2id_reference_vector(self):
        # The Argon2 reference implementation's Argon2id v0x13 test: t=2, m=2^16, p=1.
        key = vw.hash_secret_raw(b"password", b"somesalt", time_cost=2, memory_cost=65536, parallelism=1,
                                 hash_len=32, type=vw.Type.ID, version=19)
        self.assertEqual(key.hex(), "09316115d5cf24ed5a15a31a3ba326e5cf32edc24702987c02b6566f61913cf7")


class RoundTrips(unittest.TestCase):
    def test_file_round_trip_with_and_without_keyfile(self):
        vault = sample_vault()
        digest = vw.keyfile_digest(b"my keyfile")
        for key in (None, digest):
            data = vw.write_vault(vault, "pa\u00dfword", keyfile_digest=key, salt=SALT, nonce=NONCE)
            contents = vw.build_contents(vault)
            self.assertEqual(len(data), 78 + len(contents))
            self.assertEqual(data[5], 1 if key else 0)
            self.assertEqual(vw.read_vault(data, "pa\u00dfword", key), vault)

    def test_every_changed_byte_fails(self):
        data = vw.write_vault(vw.Vault("V", [vw.Entry("a", b"k")]), "pw")
        for offset in (0, 4, 5, 6, 10, 14, 18, 49, 50, 61, 62, 77, 78, len(data) - 1):
            damaged = bytearray(data)
            damaged[offset] ^= 0x01
            with self.subTest(offset=offset), self.assertRaises(vw.VaultFormatError):
                vw.read_vault(bytes(damaged), "pw")
        with self.assertRaises(vw.VaultFormatError):
            vw.read_vault(data, "wrong")

    def test_header_refusals(self):
        data = vw.write_vault(vw.Vault("V"), "pw", keyfile_digest=b"\x01" * 32)
        cases = [
            (data[:76], "Encrypted data is invalid."),
            (b"XRLN" + data[4:], "Invalid Vorlane vault."),
            (data[:4] + b"\x04" + data[5:], "Unsupported vault version: 4."),
            (data[:5] + b"\x03" + data[6:], "Vault uses unsupported encryption flags."),
            (data, "This vault requires a keyfile."),
            (data[:6] + struct.pack("<i", 65535) + data[10:], "This vault requires a keyfile."),
        ]
        for damaged, message in cases:
            with self.subTest(message=message), self.assertRaisesRegex(vw.VaultFormatError, message):
                vw.decrypt_vault(damaged, "pw")
        low_memory = data[:6] + struct.pack("<i", 65535) + data[10:]
        with self.assertRaisesRegex(vw.VaultFormatError, "memory"):
            vw.decrypt_vault(low_memory, "pw", b"\x01" * 32)

    def test_version_2_file(self):
        vault = sample_vault()
        data = vw.write_vault(vault, "pw", version=2)
        self.assertEqual(data[4], 2)
        self.assertEqual(len(data), 77 + len(vw.build_contents(vault)))
        self.assertEqual(vw.read_vault(data, "pw", b"\x00" * 32), vault)  # a digest is ignored

    def test_older_schemas_read_with_their_defaults(self):
        vault = sample_vault(fields=vw.FIELD_ACCOUNT | vw.FIELD_NOTE)
        for schema in range(1, 9):
            with self.subTest(schema=schema):
                got = vw.parse_contents(vw.build_contents(vault, schema), "/x/work.vault")
                self.assertEqual(got.schema, schema)
                self.assertEqual(got.name, "work" if schema <= 3 else "Work")
                self.assertEqual(got.expiration_sound, schema >= 2)
                self.assertEqual(got.automatic_save, schema < 5)
                self.assertEqual(got.fields, {7: vw.FIELD_ACCOUNT, 8: vault.fields}.get(schema, vw.FIELD_PROGRESS_BAR))
                self.assertEqual([e.secret for e in got.entries], [e.secret for e in vault.entries])
                self.assertEqual(got.entries[0].issuer, "GitHub Inc" if schema >= 3 else "")

    def test_content_refusals(self):
        good = vw.build_contents(vw.Vault("V", [vw.Entry("a", b"k")]))
        cases = [
            (struct.pack("<i", 9) + good[4:], "Unsupported vault schema: 9."),
            (good + b"\x00", "Unexpected trailing vault data."),
            (vw.build_contents(vw.Vault(" ")), "invalid vault name"),
            (vw.build_contents(vw.Vault("V", fields=32)), "invalid TOTP screen settings"),
            (vw.build_contents(vw.Vault("V", [vw.Entry("a", b"k", digits=5)])), "invalid TOTP entry"),
            (vw.build_contents(vw.Vault("V", [vw.Entry("a", b"k" * 1025)])), "secret length"),
        ]
        for data, message in cases:
            with self.subTest(message=message), self.assertRaisesRegex(vw.VaultFormatError, message):
                vw.parse_contents(data)
        with self.assertRaises(EOFError):
            vw.parse_contents(good[:-1])


if __name__ == "__main__":
    unittest.main()
