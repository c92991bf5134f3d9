"""scripts/check-layout passes on the tree as it is, and fails on a copy of it with one fault planted: a header that
includes a higher layer, folders whose headers include each other, a file name that another folder has taken, and a
shared pointer outside the files that had one.

    python3 check_layout_test.py REPO
"""

import importlib.machinery
import importlib.util
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

REPO = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).parents[2]).resolve()


def load_check():
    loader = importlib.machinery.SourceFileLoader("check_layout", str(REPO / "scripts/check-layout"))
    spec = importlib.util.spec_from_loader("check_layout", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module.check


check = load_check()


class LayoutCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One tree of links to the real files; a test plants its fault in copies, which it takes away again.
        cls.scratch = tempfile.TemporaryDirectory()
        cls.root = Path(cls.scratch.name)
        shutil.copytree(REPO / "src", cls.root / "src", copy_function=os.symlink)
        (cls.root / "docs").mkdir()
        shutil.copy(REPO / "docs/architecture.md", cls.root / "docs")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def setUp(self):
        self.planted = []

    def tearDown(self):
        for path, link in reversed(self.planted):
            path.unlink()
            if link:
                path.symlink_to(link)

    def plant(self, name, text):
        path = self.root / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        link = os.readlink(path) if path.is_symlink() else None
        if path.exists():
            text = path.read_text() + text
            path.unlink()
        path.write_text(text)
        if all(planted != path for planted, _ in self.planted):
            self.planted.append((path, link))

    def faults(self):
        return check(self.root)

    def assertUpward(self, fault):
        """The fault comes first; the loop that an upward include closes, with the headers of the higher folder that
        include the lower one's, may follow."""
        faults = self.faults()
        self.assertEqual(faults[0], fault)
        self.assertTrue(all(f.startswith("folders ") for f in faults[1:]), faults)

    def test_the_tree_as_it_is_passes(self):
        self.assertEqual(check(REPO), [])

    def test_a_header_that_includes_a_higher_layer_fails(self):
        self.plant("core/logs.h", '\n#include "app/game_root.h"\n')
        self.assertUpward("core/logs.h: includes app/game_root.h, which is in a higher layer")

    def test_a_source_file_may_call_upward_but_not_in_host(self):
        self.plant("core/logs.cpp", '\n#include "app/game_root.h"\n')
        self.assertEqual(self.faults(), [])
        self.plant("host/base/log.cpp", '\n#include "core/logs.h"\n')
        self.assertEqual(self.faults(), ["host/base/log.cpp: includes core/logs.h, which is in a higher layer"])

    def test_a_sub_layer_of_render_is_a_layer_of_its_own(self):
        self.plant("render/objects/mesh.h", '\n#include "render/components/renderer.h"\n')
        self.assertUpward("render/objects/mesh.h: includes render/components/renderer.h, which is in a higher layer")

    def test_folders_whose_headers_include_each_other_fail(self):
        # ui/text's headers include ui/canvas's already; one of layer ui's own the other way closes the loop.
        self.plant("ui/canvas/graphic.h", '\n#include "ui/text/text_graphic.h"\n')
        faults = self.faults()
        self.assertEqual(len(faults), 1, faults)
        self.assertTrue(faults[0].startswith("folders ui/canvas, ui/text include each other's headers"), faults)
        self.assertIn("ui/canvas/graphic.h includes ui/text/text_graphic.h", faults[0])

    def test_a_folder_and_its_own_sub_folder_are_one_theme(self):
        self.plant("ui/canvas/batching/batches.h", '\n#include "ui/canvas/canvas.h"\n')
        self.plant("ui/canvas/canvas.h", '\n#include "ui/canvas/batching/batches.h"\n')
        self.assertEqual(self.faults(), [])

    def test_a_repeated_file_name_fails(self):
        self.plant("net/logs.h", "#pragma once\n")
        self.assertEqual(self.faults(), ["logs: the name is taken in more than one folder (core, net)"])

    def test_a_file_that_wraps_the_host_file_of_its_name_is_fine(self):
        self.plant("ui/text/font.h", '#pragma once\n#include "host/font/font.h"\n')
        self.plant("ui/text/font.cpp", '#include "ui/text/font.h"\n')
        self.assertEqual(self.faults(), [])
        self.plant("net/font.h", "#pragma once\n")
        self.assertEqual(self.faults(), ["font: the name is taken in more than one folder (host/font, net)"])

    def test_a_shared_pointer_outside_the_listed_files_fails(self):
        self.plant("scene/scene_loads.cpp", "\nstd::deque<std::shared_ptr<int>> queue;\n")
        self.assertEqual(
            self.faults(), ["scene/scene_loads.cpp: shares ownership with std::shared_ptr; use Ref, Handle or Liveness"]
        )

    def test_each_form_of_shared_ownership_is_found_and_listed_files_may_keep_theirs(self):
        for text in ("auto held = std::make_shared<int>(1);", "std::weak_ptr<int> seen;"):
            with self.subTest(text=text):
                self.plant("core/logs.cpp", f"\n{text}\n")
                self.assertEqual(len(self.faults()), 1)
                self.tearDown()
                self.setUp()
        self.plant("net/tcp_client.cpp", "\nstd::shared_ptr<int> more;\n")
        self.assertEqual(self.faults(), [])

    def test_a_second_binding_file_in_a_folder_fails(self):
        self.plant("ui/text/more_text_lua.cpp", "\n")
        self.assertEqual(self.faults(), ["ui/text: binds its classes in more than one file (more_text_lua.cpp, text_lua.cpp)"])

    def test_a_folder_in_no_layer_fails(self):
        self.plant("stray/thing.h", "#pragma once\n")
        self.assertEqual(self.faults(), ["stray/thing.h: its folder is in no layer of docs/architecture.md"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
