"""The compiler launcher that holds each layer of src/ to the layers below it: a header of a layer above,
reached in any form the include directories cannot stop, fails the compile and leaves no object behind,
while headers of the layer itself, of the layers below and of the system pass; the compiler's own folders are
passed over unread, unless a path climbs out of one."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("VORLANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
GUARD = os.path.join(SOURCE_DIR, "cmake", "layer-guard.sh")
COMPILER = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")


class LayerGuardTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="layer-guard-")
        self.addCleanup(shutil.rmtree, self.top)
        self.src = os.path.join(self.top, "src")
        for layer, header in (("platform", "Low.h"), ("vault", "Mid.h"), ("screens", "High.h")):
            os.makedirs(os.path.join(self.src, layer))
            with open(os.path.join(self.src, layer, header), "w", encoding="utf-8") as f:
                # Distinct contents: GCC takes identical files under #pragma once for one.
                f.write(f"#pragma once\n// {layer}\n")
        # A link beside the tree that points into it, as an include root does.
        os.symlink(os.path.join(self.src, "screens"), os.path.join(self.top, "elsewhere"))
        # A folder the guard is told is the compiler's own; it links to the layer above as well.
        self.system = os.path.join(self.top, "system")
        os.makedirs(self.system)
        os.symlink(os.path.join(self.src, "screens"), os.path.join(self.system, "linked"))

    def compile(self, includes):
        source = os.path.join(self.src, "vault", "Unit.cpp")
        with open(source, "w", encoding="utf-8") as f:
            f.write("".join(f"#include {name}\n" for name in includes) + "int unit;\n")
        obj = os.path.join(self.top, "Unit.o")
        command = [GUARD, self.src, "vault", "platform", "/nowhere:" + self.system, "--", COMPILER,
                   "-I" + self.system, "-I" + self.src, "-I" + self.top,
                   "-MD", "-MT", obj, "-MF", obj + ".d", "-o", obj, "-c", source]
        result = subprocess.run(command, capture_output=True, text=True, check=False)
        return result, os.path.exists(obj)

    @unittest.skipUnless(COMPILER, "no C++ compiler")
    def test_allowed_headers_pass(self):
        result, built = self.compile(['"platform/Low.h"', '"vault/Mid.h"', '"Mid.h"', "<cstdint>"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(built)

    @unittest.skipUnless(COMPILER, "no C++ compiler")
    def test_a_layer_above_fails_in_every_form(self):
        for form in ('"screens/High.h"', "<screens/High.h>", '"../screens/High.h"',
                     '"../vault/../screens/High.h"', '"elsewhere/High.h"',
                     # Found in the system folder, out of which it climbs.
                     '"../src/screens/High.h"'):
            with self.subTest(form=form):
                result, built = self.compile(['"platform/Low.h"', form])
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("the vault layer may not use screens", result.stderr)
                self.assertFalse(built, "the refused object was left for the build to take")

    @unittest.skipUnless(COMPILER, "no C++ compiler")
    def test_the_compilers_own_folders_are_not_looked_into(self):
        # Only a folder that holds system headers can hide a layer like this, and none of src/ does.
        result, built = self.compile(['"linked/High.h"'])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(built)

    def test_a_failing_compile_keeps_its_own_status(self):
        result = subprocess.run([GUARD, self.src, "vault", "", "", "--", "sh", "-c", "exit 3"], check=False)
        self.assertEqual(result.returncode, 3)


if __name__ == "__main__":
    unittest.main()
