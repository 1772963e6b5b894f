"""pkgbuild(1) and bioscli(8) rendered by `man -l` as a user sees them: every option and
command of the tables the pages are generated from appears with its help text, and man
reports no formatting problem. The tables come from the page generators' --table."""
import gzip
import os
import re
import subprocess
import unittest


def rendered(page):
    """The page as man shows it, as plain text with single blanks; and man's warnings."""
    env = dict(os.environ, LC_ALL="C", MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    result = subprocess.run([os.environ["KEB_MAN"], "--warnings", "-l", page], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    text = re.sub(r".\x08", "", result.stdout.decode("utf-8", "replace"))
    return result.returncode, " ".join(text.split()), result.stderr.decode("utf-8", "replace")


def table(program):
    """(kind, name, help) of every row the page generator writes the page from."""
    out = subprocess.run([program, "--table"], stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
    return [tuple(line.split("\t")) for line in out.splitlines()]


class ManPageTest(unittest.TestCase):
    def check_page(self, page, program, title, kinds):
        self.assertTrue(gzip.open(page).read().startswith(b".TH " + title.encode()), "a gzipped man page")
        code, text, warnings = rendered(page)
        self.assertEqual(code, 0, warnings)
        self.assertEqual(warnings, "", "man reports no formatting problem")
        rows = table(program)
        self.assertEqual(sorted({kind for kind, _, _ in rows}), kinds)
        for kind, name, help_text in rows:
            with self.subTest(kind=kind, name=name):
                self.assertRegex(text, r"(^|[\s\[,])" + re.escape(name) + r"\b")
                self.assertIn(" ".join(help_text.split()), text)
        return text

    def test_pkgbuild_page_names_every_option(self):
        text = self.check_page(os.environ["PKGBUILD_PAGE"], os.environ["PKGBUILD_TABLE"], "PKGBUILD 1", ["option"])
        for command in ("pkgbuild build", "pkgbuild inspect", "pkgbuild verify --feed", "pkgbuild feed",
                        "pkgbuild init", "SOURCE_DATE_EPOCH", "EXIT STATUS"):
            self.assertIn(command, text)

    def test_bioscli_page_names_every_command_and_option(self):
        text = self.check_page(os.environ["BIOSCLI_PAGE"], os.environ["BIOSCLI_TABLE"], "BIOSCLI 8",
                               ["command", "option"])
        for general in ("--json", "--help", "--version", "EXIT STATUS"):
            self.assertIn(general, text)


if __name__ == "__main__":
    unittest.main()
