"""tools/check_layers.py on a small tree: clean, then one forbidden edge at a time."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                    "check_layers.py")

# A tree with the shape of the real one: two engine libraries, three truck-game folders and the
# endless-run mode, every include backed by a link.
CLEAN = {
    "engine/core/CMakeLists.txt": "truck_library(engine_core object.cpp)\n",
    "engine/core/object.h": "#pragma once\n#include <vector>\n",
    "engine/core/object.cpp": '#include "engine/core/object.h"\n',
    "engine/ui/CMakeLists.txt":
        "truck_library(engine_ui label.cpp)\ntarget_link_libraries(engine_ui PUBLIC engine_core)\n",
    "engine/ui/label.h": '#pragma once\n#include "engine/core/object.h"\n',
    "engine/ui/label.cpp": '#include "engine/ui/label.h"\n#include <SDL2/SDL.h>\n',
    "state/CMakeLists.txt":
        "truck_library(game_state keys.cpp)\ntarget_link_libraries(game_state PUBLIC engine_core)\n",
    "state/keys.h": "#pragma once\n",
    "state/keys.cpp": '#include "state/keys.h"\n',
    "race/CMakeLists.txt": "truck_library(game_race race.cpp)\n"
                           "target_link_libraries(game_race PUBLIC engine_ui game_state)\n",
    "race/race.cpp": '#include "engine/ui/label.h"\n#include "state/keys.h"\n#include <cmath>\n',
    "menus/CMakeLists.txt": "truck_library(game_menus menu.cpp)\n"
                            "target_link_libraries(game_menus PUBLIC engine_ui game_state)\n",
    "menus/menu.h": "#pragma once\n",
    "menus/menu.cpp": '#include "menus/menu.h"\n#include "state/keys.h"\n',
    "endless/CMakeLists.txt": "truck_library(game_endless run.cpp)\n"
                              "target_link_libraries(game_endless PUBLIC engine_ui)\n",
    "endless/run.h": "#pragma once\n",
    "endless/run.cpp": '#include "endless/run.h"\n#include "engine/ui/label.h"\n',
}

# (what is wrong, file -> text appended, the line the check must print)
BREACHES = [
    ("engine includes game code", {"engine/core/object.h": '#include "race/race.h"\n'},
     'engine/core/object.h:3: error: the engine includes game code "race/race.h"'),
    ("game code includes SDL", {"race/race.cpp": "#include <SDL2/SDL.h>\n"},
     "race/race.cpp:4: error: game code includes the platform header <SDL2/SDL.h>; reach it through an engine interface"),
    ("game code includes GL", {"menus/menu.cpp": "#include <epoxy/gl.h>\n"},
     "menus/menu.cpp:3: error: game code includes the platform header <epoxy/gl.h>; reach it through an engine interface"),
    ("game code includes Bullet", {"state/keys.h": "#include <btBulletDynamicsCommon.h>\n"},
     "state/keys.h:2: error: game code includes the platform header <btBulletDynamicsCommon.h>; reach it through an engine interface"),
    ("game code includes SQLite", {"endless/run.h": "#include <sqlite3.h>\n"},
     "endless/run.h:2: error: game code includes the platform header <sqlite3.h>; reach it through an engine interface"),
    ("endless includes the truck game", {"endless/run.cpp": '#include "state/keys.h"\n'},
     'endless/run.cpp:3: error: "state/keys.h" crosses the layers (the endless-run mode '
     "includes engine headers only)"),
    ("the truck game includes endless", {"menus/menu.h": '#include "endless/run.h"\n'},
     'menus/menu.h:2: error: "endless/run.h" crosses the layers (the truck game never '
     "includes the endless-run mode)"),
    ("race includes menus", {"race/race.cpp": '#include "menus/menu.h"\n'},
     'race/race.cpp:4: error: "menus/menu.h" crosses the layers (race/ may include state/, '
     "tracks/, vehicles/)"),
    ("an include without its link", {"state/keys.cpp": '#include "engine/ui/label.h"\n'},
     'state/keys.cpp:2: error: "engine/ui/label.h" belongs to engine_ui, which game_state does '
     "not link"),
    ("a link cycle", {"engine/core/CMakeLists.txt":
                      "target_link_libraries(engine_core PUBLIC engine_ui)\n"},
     "engine/core/CMakeLists.txt:2: error: link cycle between libraries: "
     "engine_core -> engine_ui -> engine_core"),
]


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, TOOL, root], capture_output=True, text=True)
        return p.returncode, p.stdout


class CheckLayers(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertIn("no breach", out)

    def test_each_breach_fails_naming_file_and_line(self):
        for what, extra, expected in BREACHES:
            with self.subTest(what):
                tree = dict(CLEAN)
                for rel, text in extra.items():
                    tree[rel] = tree.get(rel, "") + text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertEqual(out.splitlines(), [expected])


if __name__ == "__main__":
    unittest.main()
