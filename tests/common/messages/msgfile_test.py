#!/usr/bin/env python3
"""The message-file converter that the build runs: what it writes, and which source files
it refuses (a refusal fails the build)."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "..", "resources", "msgfile.py")


class Converter(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return path

    def convert(self, source_text, english_text=None):
        english = self.write("ENG.txt", english_text if english_text is not None else source_text)
        source = english if english_text is None else self.write("XXX.txt", source_text)
        output = os.path.join(self.dir.name, "out", "XXX.msg")
        if os.path.exists(output):
            os.remove(output)
        run = subprocess.run([sys.executable, SCRIPT, "convert", "--english", english,
                              source, output], capture_output=True, text=True)
        data = None
        if os.path.exists(output):
            with open(output, "rb") as f:
                data = f.read()
        return run.returncode, run.stderr, data

    def assertRefused(self, source_text, english_text, reason):
        rc, err, data = self.convert(source_text, english_text)
        self.assertEqual(rc, 1, err)
        self.assertIn(reason, err)
        self.assertIsNone(data, "nothing is written for a refused file")

    def test_writes_utf16_with_bom_and_crlf_lines(self):
        rc, err, data = self.convert("20001\tFran\u00e7ais\n20002\t\n20110\tA !\\r\\nB %s\n")
        self.assertEqual(rc, 0, err)
        expected = ("20001\tFran\u00e7ais\r\n20002\t\r\n20110\tA !\\r\\nB %s\r\n").encode("utf-16-le")
        self.assertEqual(data, b"\xff\xfe" + expected)

    def test_notes_blank_lines_and_crlf_source_lines_are_not_carried(self):
        rc, err, data = self.convert("# note for translators\r\n\r\n20001\tEnglish\r\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual(data, b"\xff\xfe" + "20001\tEnglish\r\n".encode("utf-16-le"))

    def test_translation_with_the_english_directives_and_breaks_is_accepted(self):
        english = "20033\t%s does not support %s !\n20110\tA\\r\\nB\n20339\tDone, %i fail\n"
        source = "20033\t%s unterst\u00fctzt %s nicht!\n20110\tX\\r\\nY\n20339\t\n"
        rc, err, _ = self.convert(source, english)
        self.assertEqual(rc, 0, err)

    def test_refusals(self):
        english = "20002\tYes\n20033\t%s does not support %s !\n20110\tA !\\r\\nB\n"
        cases = [
            ("repeated id", "20002\tJa\n20002\tJa\n20033\t%s %s\n20110\tA\\r\\nB\n",
             "message id 20002 repeats (first on line 1)"),
            ("ids out of order", "20033\t%s %s\n20002\tJa\n20110\tA\\r\\nB\n",
             "out of order"),
            ("directive missing", "20002\tJa\n20033\t%s nicht!\n20110\tA\\r\\nB\n",
             "format directives ['%s']"),
            ("directive changed", "20002\tJa\n20033\t%s %i\n20110\tA\\r\\nB\n",
             "format directives ['%s', '%i']"),
            ("line break lost", "20002\tJa\n20033\t%s %s\n20110\tA B\n",
             "line breaks"),
            ("id missing", "20002\tJa\n20033\t%s %s\n",
             "message 20110 of"),
            ("id not in English", "20002\tJa\n20033\t%s %s\n20110\tA\\r\\nB\n20999\tX\n",
             "message 20999 is not in"),
            ("no tab", "20002 Ja\n20033\t%s %s\n20110\tA\\r\\nB\n",
             "no tab between"),
            ("id not a number", "2000x\tJa\n20033\t%s %s\n20110\tA\\r\\nB\n",
             "is not a decimal number"),
            ("line ender in the text", "20002\tJa\x1a\n20033\t%s %s\n20110\tA\\r\\nB\n",
             "U+001A"),
        ]
        for name, source, reason in cases:
            with self.subTest(name):
                self.assertRefused(source, english, reason)

    def test_size_limit_of_a_message_file(self):
        # BOM, then "20001<TAB>" (6 units), the text and CR LF (2 units), two bytes each.
        def file_of(total_bytes):
            units = (total_bytes - 2) // 2
            return "20001\t" + "x" * (units - 8) + "\n"
        rc, err, data = self.convert(file_of(65534))
        self.assertEqual(rc, 0, err)
        self.assertEqual(len(data), 65534)
        rc, err, data = self.convert(file_of(65536))
        self.assertEqual(rc, 1)
        self.assertIn("65536 bytes", err)
        self.assertTrue(data is None, "nothing is written for a file over the limit")


class ExpectedTable(unittest.TestCase):
    def test_lists_the_carried_languages_with_texts_as_the_loader_returns_them(self):
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "messages"))
            for code, text in (("ENG", "20001\tA !\\r\\nB\n20002\tYes\n"),
                               ("FRA", "20001\t\u00c0 \"x\" \\\\ \u0e44\n20002\t\n")):
                with open(os.path.join(d, "messages", code + ".txt"), "w", encoding="utf-8") as f:
                    f.write(text)
            rc_path = os.path.join(d, "messages.rc")
            with open(rc_path, "w") as f:
                f.write('LANGUAGE 0, 0\n21000 BINRES "ENG.msg"\n21005 BINRES "FRA.msg"\n')
            out = os.path.join(d, "expected.inc")
            run = subprocess.run([sys.executable, SCRIPT, "expected", "--rc", rc_path,
                                  "--out", out], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(out) as f:
                table = f.read()
            self.assertIn('{20001, L"A !\\r\\nB"},', table)
            self.assertIn('{20001, L"\\u00c0 \\"x\\" \\\\\\\\ \\u0e44"},', table)
            self.assertIn('{20002, L""},', table)
            self.assertIn('{"ENG", 21000, kExpectedENG, 2},', table)
            self.assertIn('{"FRA", 21005, kExpectedFRA, 2},', table)

    def test_a_message_file_the_script_does_not_name_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "messages"))
            for code in ("ENG", "ITA"):
                with open(os.path.join(d, "messages", code + ".txt"), "w") as f:
                    f.write("20002\tYes\n")
            rc_path = os.path.join(d, "messages.rc")
            with open(rc_path, "w") as f:
                f.write('21000 BINRES "ENG.msg"\n')
            run = subprocess.run([sys.executable, SCRIPT, "expected", "--rc", rc_path,
                                  "--out", os.path.join(d, "x.inc")],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("ITA.txt: not named in", run.stderr)


if __name__ == "__main__":
    unittest.main()
