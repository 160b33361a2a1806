"""The layer check over small source trees: a clean tree passes, each kind of wrong include fails
with its place and reason."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

CMAKE = """\
# tarvo_subsystem(commented DEPS tarvo_missing)
function(tarvo_subsystem name)
endfunction()
tarvo_subsystem(platform DEPS Qt6::Core)
tarvo_subsystem(app      DEPS tarvo_platform)
tarvo_subsystem(engine   DEPS tarvo_app Qt6::WebEngineCore)
tarvo_subsystem(shell    DEPS tarvo_engine
                              Qt6::Widgets)
"""

# Every rule used the allowed way: sockets and X11 in platform, WebEngine in engine, headers of
# libraries reached through deps, an undeclared entry point using everything, a tool within its
# links and separate programs (one inside the tool's folder) that link none of the libraries.
CLEAN = {
    "src/CMakeLists.txt": CMAKE,
    "src/platform/uSocket.h": "#pragma once\n#include <QObject>\n",
    "src/platform/uSocket.cpp": '#include "platform/uSocket.h"\n#include <sys/socket.h>\n'
                                "#include <X11/Xlib.h>\n#include <poll.h>\n",
    "src/app/uFolders.h": '#pragma once\n#include "platform/uSocket.h"\n',
    "src/app/uFolders.cpp": '#include "app/uFolders.h"\n#include "app/uLog.h"\n',
    "src/app/uLog.h": "#pragma once\n",
    "src/app/uLog.cpp": '#include "app/uLog.h"\n',
    "src/engine/uView.h": '#pragma once\n#include "app/uFolders.h"\n#include <QWebEngineView>\n',
    "src/engine/uView.cpp": '#include "engine/uView.h"\n'
                            "#include <QtWebEngineCore/qtwebenginecoreglobal.h>\n",
    "src/shell/uWindow.h": '#pragma once\n#include "engine/uView.h"\n',
    "src/shell/uWindow.cpp": '#include "uWindow.h"\n#include "platform/uSocket.h"\n',
    "src/main/main.cpp": '#include "shell/uWindow.h"\n#include "platform/uSocket.h"\n',
    "tools/msg/CMakeLists.txt": "add_executable(msg main.cpp)\n"
                                "target_link_libraries(msg PRIVATE tarvo_app)\n",
    "tools/msg/main.cpp": '#include "platform/uSocket.h"\n',
    "tools/msg/shot/CMakeLists.txt": "add_executable(shot shot.cpp)\n"
                                     "target_link_libraries(shot PRIVATE Qt6::WebEngineWidgets)\n",
    "tools/msg/shot/shot.cpp": "#include <QWebEngineView>\n",
    "maker/CMakeLists.txt": "add_executable(shot shot.cpp)\n"
                            "target_link_libraries(shot PRIVATE Qt6::WebEngineWidgets)\n",
    "maker/shot.cpp": "#include <QWebEngineView>\n",
}

# (what is wrong, files replaced or added, the lines the check must print)
BROKEN = [
    ("lower library includes a higher one",
     {"src/app/uLate.cpp": '#include "app/uLog.h"\n#include "engine/uView.h"\n'},
     ["src/app/uLate.cpp:2: app includes engine/uView.h, but does not depend on engine"]),
    ("library includes the entry point",
     {"src/shell/uWindow.cpp": '#include "uWindow.h"\n#include "main/uBoot.h"\n',
      "src/main/uBoot.h": "#pragma once\n"},
     ["src/shell/uWindow.cpp:2: shell includes main/uBoot.h, but does not depend on main"]),
    ("declared entry point keeps to its deps",
     {"src/CMakeLists.txt": CMAKE + "tarvo_subsystem(main DEPS tarvo_app)\n"},
     ["src/main/main.cpp:1: main includes shell/uWindow.h, but does not depend on shell"]),
    ("tool includes beyond what it links",
     {"tools/msg/main.cpp": '#include "platform/uSocket.h"\n#include "engine/uView.h"\n'},
     ["tools/msg/main.cpp:2: tools/msg includes engine/uView.h, but does not depend on engine"]),
    ("WebEngine outside engine",
     {"src/shell/uWindow.cpp": '#include "uWindow.h"\n#include <QWebEnginePage>\n',
      "src/main/main.cpp": "#include <QtWebEngineWidgets/QWebEngineView>\n"},
     ["src/shell/uWindow.cpp:2: shell includes QWebEnginePage: Qt WebEngine headers belong to "
      "src/engine only",
      "src/main/main.cpp:1: main includes QtWebEngineWidgets/QWebEngineView: Qt WebEngine headers "
      "belong to src/engine only"]),
    ("X11 and sockets outside platform",
     {"src/app/uLog.cpp": '#include "app/uLog.h"\n#include <sys/un.h>\n',
      "src/main/main.cpp": '#include "shell/uWindow.h"\n#include <xcb/xcb.h>\n',
      "tools/msg/main.cpp": "#include <arpa/inet.h>\n"},
     ["src/app/uLog.cpp:2: app includes sys/un.h: X11 and socket headers belong to src/platform only",
      "src/main/main.cpp:2: main includes xcb/xcb.h: X11 and socket headers belong to src/platform "
      "only",
      "tools/msg/main.cpp:1: tools/msg includes arpa/inet.h: X11 and socket headers belong to "
      "src/platform only"]),
    ("units include each other through a source file",
     {"src/app/uLog.h": '#pragma once\n#include "app/uFolders.h"\n'},
     ["src/app/uFolders.cpp:2: include cycle: app/uFolders -> app/uLog -> app/uFolders"]),
    ("folder that is no library",
     {"src/extra/uThing.h": "#pragma once\n"},
     ["src/extra/uThing.h:1: folder src/extra is not a declared library: add "
      "tarvo_subsystem(extra DEPS ...) to src/CMakeLists.txt"]),
    ("declarations in a cycle or naming an unknown library",
     {"src/CMakeLists.txt": CMAKE.replace("DEPS Qt6::Core", "DEPS tarvo_app tarvo_nothing")},
     ["src/CMakeLists.txt:4: platform depends on tarvo_nothing, which is not declared",
      "src/CMakeLists.txt:5: library cycle: app -> platform -> app"]),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(run_check(CLEAN), (0, []))

    def test_wrong_includes_fail_with_place_and_reason(self):
        for what, changes, expected in BROKEN:
            with self.subTest(what):
                code, lines = run_check({**CLEAN, **changes})
                self.assertEqual(code, 1)
                self.assertEqual(sorted(lines), sorted(expected))


if __name__ == "__main__":
    unittest.main()
