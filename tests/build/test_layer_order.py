"""The layer libraries as the build makes them, tried on a small tree of three layers (low < mid < high) built
with the project's own cmake/Layers.cmake: a header of a low layer is held to that layer even when only higher
layers include it, whatever form its upward include takes; a call upwards through a declaration of the low
layer's own fails the link check; a source in a subfolder of a layer is built; and a compiler launcher of the
user's own still runs."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("VORLANE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
LAYERS = os.path.abspath(os.path.join(SOURCE_DIR, "cmake", "Layers.cmake"))
TOOLS = all(shutil.which(tool) for tool in ("cmake", "ninja", "c++"))

PROJECT = f"""cmake_minimum_required(VERSION 3.25)
project(LayerOrder LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(VORLANE_LAYERS low mid high)
set(VORLANE_USES_low)
set(VORLANE_USES_mid low)
set(VORLANE_USES_high low mid)
include({LAYERS})
"""

FILES = {
    "src/low/Low.h": "#pragma once\ninline int Low() { return 1; }\n",
    # Included by the middle layer only.
    "src/low/Shared.h": "#pragma once\n{include}\ninline int Shared() {{ return 2; }}\n",
    "src/low/Low.cpp": '#include "low/Low.h"\nint LowCall() { return Low(); }\n',
    "src/low/deeper/Deep.cpp": "int Deep() { return 4; }\n",
    "src/mid/Mid.cpp": '#include "low/Shared.h"\nint Deep();\nint MidCall() { return Shared() + Deep(); }\n',
    "src/high/High.h": "#pragma once\ninline int High() { return 3; }\n",
    "src/high/High.cpp": '#include "high/High.h"\nint HighCall() { return High(); }\n',
}


@unittest.skipUnless(TOOLS, "needs cmake, ninja and a C++ compiler")
class LayerOrder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="layer-order-")
        cls.src = os.path.join(cls.top, "src")
        with open(os.path.join(cls.top, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(PROJECT)
        for name, text in FILES.items():
            cls.write(name, text.format(include="") if name.endswith("Shared.h") else text)
        # A link inside the low layer's folder that leads up.
        os.symlink(os.path.join(cls.src, "high"), os.path.join(cls.src, "low", "up"))
        cls.launched = os.path.join(cls.top, "launched")
        launcher = os.path.join(cls.top, "launcher.sh")
        with open(launcher, "w", encoding="utf-8") as f:
            f.write(f'#!/bin/sh\necho "$@" >>{cls.launched}\nexec "$@"\n')
        os.chmod(launcher, 0o755)
        cls.build = os.path.join(cls.top, "build")
        subprocess.run(["cmake", "-S", cls.top, "-B", cls.build, "-G", "Ninja",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=" + launcher], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, True)

    @classmethod
    def write(cls, name, text):
        path = os.path.join(cls.top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def setUp(self):
        self.addCleanup(self.write, "src/low/Shared.h", FILES["src/low/Shared.h"].format(include=""))
        self.addCleanup(self.write, "src/low/Low.cpp", FILES["src/low/Low.cpp"])

    def ninja(self):
        return subprocess.run(["ninja", "-C", self.build], capture_output=True, text=True, check=False)

    def test_the_tree_builds_through_the_users_launcher(self):
        result = self.ninja()
        self.assertEqual(result.returncode, 0, result.stdout)
        with open(self.launched, encoding="utf-8") as f:
            launched = f.read()
        # Every source, the one in a subfolder too, and every header alone.
        for name in ("src/low/Low.cpp", "src/low/deeper/Deep.cpp", "src/mid/Mid.cpp", "src/high/High.cpp",
                     "low/headers/Shared.h.cpp", "high/headers/High.h.cpp"):
            self.assertIn(name + "\n", launched)

    def test_an_upward_include_in_a_header_only_higher_layers_include_fails(self):
        for form in ('"high/High.h"', "<high/High.h>", '"../high/High.h"', '"up/High.h"', '"low/up/High.h"'):
            with self.subTest(form=form):
                self.write("src/low/Shared.h", FILES["src/low/Shared.h"].format(include="#include " + form))
                result = self.ninja()
                self.assertNotEqual(result.returncode, 0, result.stdout)
                # Failed by the low layer, though the middle one, which may see low, is the only includer.
                self.assertIn("FAILED: CMakeFiles/vorlane_low.dir/layers/low/headers/Shared.h.cpp.o", result.stdout)

    def test_a_call_upwards_fails_the_link_check(self):
        self.write("src/low/Low.cpp", "int HighCall();\nint LowCall() { return HighCall(); }\n")
        result = self.ninja()
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn("vorlane_low_link_check", result.stdout)
        self.assertIn("HighCall", result.stdout)


if __name__ == "__main__":
    unittest.main()
