#!/usr/bin/env python3
"""The command line's catalog against its sources: every text the code marks (tr, N_) is in
po/en.po and nothing else is, none is left untranslated or fuzzy, each translation keeps its
{name} parameters, po/sealdrop-cli.pot is current, and the core's texts in the page's table
are the msgids the catalog translates.

usage: po_test.py CMAKE XGETTEXT MSGFMT SOURCE_DIR"""

import ast
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CMAKE, XGETTEXT, MSGFMT, SOURCE = sys.argv[1], sys.argv[2], sys.argv[3], Path(sys.argv[4])
PO = SOURCE / "po" / "en.po"
POT = SOURCE / "po" / "sealdrop-cli.pot"
PAGE_TABLE = SOURCE / "ui" / "src" / "i18n" / "zh.ts"


def read_po(path: Path) -> dict:
    """msgid -> {"msgstr": text, "flags": set}, for the live entries (not #~ obsolete ones),
    the header left out."""
    entries, entry, field = {}, None, None

    def close():
        if entry is not None and "msgid" in entry and entry["msgid"] != "":
            entries[entry["msgid"]] = entry

    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        if not line.strip():
            close()
            entry, field = None, None
            continue
        if line.startswith("#~"):
            continue
        if entry is None:
            entry = {"flags": set(), "msgstr": ""}
        if line.startswith("#,"):
            entry["flags"].update(flag.strip() for flag in line[2:].split(","))
        elif line.startswith("#"):
            continue
        elif line.startswith('"'):
            entry[field] += ast.literal_eval(line)
        else:
            keyword, _, rest = line.partition(" ")
            field = "msgstr" if keyword.startswith("msgstr") else keyword
            entry[field] = ast.literal_eval(rest)
    return entries


def parameters(text: str) -> list:
    return sorted(re.findall(r"\{(\w+)\}", text))


class Catalog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.po = read_po(PO)
        with tempfile.TemporaryDirectory(prefix="sealdrop-pot-") as scratch:
            pot = Path(scratch) / "fresh.pot"
            subprocess.run([CMAKE, f"-DXGETTEXT={XGETTEXT}", f"-DSOURCE_DIR={SOURCE}", f"-DOUTPUT={pot}",
                            "-P", str(SOURCE / "po" / "make-pot.cmake")], check=True, capture_output=True)
            cls.marked = set(read_po(pot))

    def test_the_parser_reads_the_catalog(self):
        # A parser that read nothing would pass every check below.
        self.assertIn("请设置密码: ", self.marked)
        self.assertEqual(self.po["请设置密码: "]["msgstr"], "Choose a password: ")
        self.assertIn("\n", next(m for m in self.marked if m.startswith("Usage: sealdrop-cli encrypt|decrypt [OPTION")))

    def test_every_marked_text_is_in_the_catalog_and_nothing_else(self):
        self.assertEqual(sorted(self.marked - set(self.po)), [], "marked in the code, missing from po/en.po")
        self.assertEqual(sorted(set(self.po) - self.marked), [], "in po/en.po, no longer marked in the code")

    def test_every_text_is_translated(self):
        untranslated = sorted(m for m, e in self.po.items() if not e["msgstr"])
        fuzzy = sorted(m for m, e in self.po.items() if "fuzzy" in e["flags"])
        self.assertEqual((untranslated, fuzzy), ([], []))
        # Chinese left in an English text is a text not translated.
        chinese = sorted(m for m, e in self.po.items() if re.search(r"[\u3000-\u9fff\uff00-\uffef]", e["msgstr"]))
        self.assertEqual(chinese, [])

    def test_translations_keep_their_parameters(self):
        for msgid, entry in self.po.items():
            self.assertEqual(parameters(entry["msgstr"]), parameters(msgid), msgid)
            # A prompt's or prefix's trailing space and a text's line end carry over.
            for end in (" ", "\n"):
                self.assertEqual(entry["msgstr"].endswith(end), msgid.endswith(end), msgid)

    def test_template_is_current(self):
        self.assertEqual(sorted(set(read_po(POT)) ^ self.marked), [],
                         "po/sealdrop-cli.pot is stale: build the sealdrop_cli_pot target")

    def test_compiles_cleanly(self):
        run = subprocess.run([MSGFMT, "--check", "-o", "/dev/null", str(PO)], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (0, ""))

    def test_the_page_tables_core_texts_are_the_catalogs_msgids(self):
        # The page and the command line make the same messages from the same codes.
        table = dict(re.findall(r"^\s*'((?:core|step)\.\w+)': '(.*)',$", PAGE_TABLE.read_text(encoding="utf-8"),
                                re.M))
        self.assertIn("step.decrypt", table)
        # An internal failure's detail is shown as it is, in both: no words to translate.
        missing = {key: text for key, text in table.items()
                   if text not in self.po and re.sub(r"\{\w+\}", "", text)}
        self.assertEqual(missing, {})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
