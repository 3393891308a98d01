#!/usr/bin/env python3
"""The layer check itself: planted trees with one include each, and what the check says.

Each case builds a small tree of empty subsystem folders with one unit that includes one
header, runs scripts/check-layers.py on it as the test run does, and compares the exit
status and the reason line with the rule in README.md.
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

# (unit, included header, reason expected in the line; None when the include is allowed)
CASES = [
    ("ui/Label.cpp", "ui/Control.h", None),
    ("ui/Label.cpp", "common/Msgutil.h", "ui may include only ui/"),
    ("common/Fileutil.cpp", "ui/Pathutil.h", None),
    ("common/Fileutil.cpp", "device/Cldisk.h", "common may include only common/, ui/"),
    ("device/Cldisk.cpp", "common/Memutil.h", None),
    ("device/Cldisk.cpp", "main/backup/Filebackupfun.h", "device may include only common/, device/, ui/"),
    ("device/Cldisk.h", "main/shell/Clkelvorapagelist.h", "device may include only"),
    ("main/backup/Filebackupfun.cpp", "device/Cldisk.h", None),
    ("main/backup/Filebackupfun.cpp", "main/backup/Clfilesplitrecord.h", None),
    ("main/backup/Filebackupfun.cpp", "main/shell/Clkelvorapagelist.h", "main/backup engine may include only"),
    ("main/backup/Filebackupfun.cpp", "main/backup/Clpagefilebackup.h", "the backup engine includes no page"),
    ("main/backup/Clfilebackupcontext.h", "main/backup/Frmtimeedit.h", "the backup engine includes no page"),
    ("main/backup/Clpagefilebackup.cpp", "main/shell/Clcustompagebackup.h", None),
    ("main/backup/Clpagefilebackup.cpp", "format/Clfatformatter.h", "main/backup page may include only"),
    ("main/shell/Clkelvorapagelist.cpp", "main/backup/Clpagefilebackup.h", None),
    ("main/shell/Clcustommainpagelist.cpp", "main/shell/Clkelvorapagelist.h", "the page-list base includes nothing else"),
    ("format/Clformat32pagelist.h", "main/shell/Clcustommainpagelist.h", None),
    ("format/Clformat32pagelist.h", "main/shell/Clkelvorapagelist.h", "format/ includes of main/shell/ only"),
    ("format/Clfatformatter.cpp", "main/backup/Filebackupfun.h", "format may include only"),
    ("installer/Clsetupitem.cpp", "common/Registryutil.h", None),
    ("installer/Clsetupitem.cpp", "device/Cldisk.h", "installer may include only common/, installer/, ui/"),
    ("restart/Restart.cpp", "main/shell/Clkelvorapagelist.h", "restart may include only"),
    ("common/Msgutil.cpp", "tests/support/Removetree.h", "no unit of the programs includes tests/"),
    ("ui/Label.cpp", "gtest/gtest.h", None),
]


def run_check(unit, header):
    with tempfile.TemporaryDirectory() as top:
        for folder in ["ui", "common", "device", "main/backup", "main/shell", "format", "installer", "restart"]:
            os.makedirs(os.path.join(top, folder))
        with open(os.path.join(top, unit), "w") as f:
            f.write('// A planted unit.\n#include <windows.h>\n\n#include "%s"\n' % header)
        done = subprocess.run([sys.executable, CHECK, top], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for unit, header, reason in CASES:
            with self.subTest(unit=unit, header=header):
                status, out = run_check(unit, header)
                if reason is None:
                    self.assertEqual(status, 0, out)
                    self.assertEqual(out, "layers: 1 units, no upward include\n")
                else:
                    self.assertEqual(status, 1, out)
                    lines = out.splitlines()
                    self.assertEqual(len(lines), 2, out)
                    self.assertTrue(lines[0].startswith('layers: %s:4 includes "%s": ' % (unit, header)), out)
                    self.assertIn(reason, lines[0])

    def test_every_broken_include_gets_its_line(self):
        with tempfile.TemporaryDirectory() as top:
            os.makedirs(os.path.join(top, "ui"))
            os.makedirs(os.path.join(top, "device", "sub"))
            with open(os.path.join(top, "ui", "A.h"), "w") as f:
                f.write('#include "device/B.h"\n#include "ui/C.h"\n  #  include "common/D.h"\n')
            with open(os.path.join(top, "device", "sub", "E.cpp"), "w") as f:
                f.write('#include "main/shell/F.h"\n')
            done = subprocess.run([sys.executable, CHECK, top], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.splitlines(), [
            'layers: ui/A.h:1 includes "device/B.h": ui may include only ui/',
            'layers: ui/A.h:3 includes "common/D.h": ui may include only ui/',
            'layers: device/sub/E.cpp:1 includes "main/shell/F.h": device may include only common/, device/, ui/',
            "layers: 3 upward include(s) in 2 units",
        ])


if __name__ == "__main__":
    unittest.main()
