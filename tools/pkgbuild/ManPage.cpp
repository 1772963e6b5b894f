/*
 * Assembles the roff text of the pkgbuild(1) manual page with the tooltext ManPage builder,
 * section by section in the order they are added. The fixed prose is written inline, while the
 * option lists are generated from OptionTable, filtered by the commands each option belongs to and
 * by IsGeneralOption, so an option added to that table appears here without editing this file.
 * Only PkgbuildManPage is exported; OptionItem formats one table entry.
 */
#include "ManPage.h"

#include "OptionTable.h"
#include "RoffText.h"

namespace pkgbuild {

using tooltext::ManPage;
using tooltext::RoffBold;
using tooltext::RoffEscape;
using tooltext::RoffItalic;
using tooltext::RoffOption;

namespace {

void OptionItem(ManPage& page, const OptionSpec& o) {
  // An option with no short name (shortName 0) gets only its long form, e.g. "--out FILE" instead
  // of "-o, --out FILE".
  std::string tag = o.shortName ? RoffBold(std::string("-") + o.shortName) + ", " : "";
  tag += RoffOption(std::string("--") + o.name, o.value);
  page.Item(tag, o.help);
}

}  // namespace

std::string PkgbuildManPage() {
  // PKGBUILD_VERSION must be defined as a string when this file is compiled; it becomes part of
  // the page's header line.
  ManPage page("PKGBUILD", 1, std::string("pkgbuild ") + PKGBUILD_VERSION, "User Commands");
  page.Section("NAME");
  page.Lines("pkgbuild \\- build, inspect and verify setup packages, and publish their update feeds");
  page.Section("SYNOPSIS");
  // Each ".br" starts a new output line, so every command form of the synopsis stands on its own
  // line.
  page.Lines(RoffBold("pkgbuild build") + " [" + RoffOption("-f", "FILE") + "] [" + RoffItalic("options") + "] [" +
             RoffItalic("DIR") + "]\n.br\n" + RoffBold("pkgbuild inspect") + " " + RoffItalic("FILE") + " [" +
             RoffBold("--json") + "]\n.br\n" + RoffBold("pkgbuild verify") + " " + RoffItalic("FILE") + "\n.br\n" +
             RoffBold("pkgbuild verify") + " " + RoffOption("--feed", "FEED") + " " + RoffItalic("FILE") + "\n.br\n" +
             RoffBold("pkgbuild feed") + " [" + RoffOption("-f", "FILE") + "] " + RoffItalic("PACKAGE") + " " +
             RoffOption("--version", "N") + " " + RoffOption("--url", "URL") + " " + RoffOption("--out", "FEED") +
             " [" + RoffItalic("options") + "]\n.br\n" + RoffBold("pkgbuild init") + " " + RoffItalic("DIR"));

  page.Section("DESCRIPTION");
  page.Paragraph(
      "pkgbuild packs a folder behind a copy of the Windows setup stub pkgstub.exe: the stub extracts the files "
      "and starts the package's engine, or, built as an automatic-update agent, checks a web server for newer "
      "packages. Each file becomes a zlib record; large files are cut into 5 MiB parts; --volume-size splits the "
      "package into volumes.");
  // The pieces of plain text pass through RoffEscape, while the command names are already roff
  // from RoffBold.
  page.RoffParagraph(RoffBold("build") + RoffEscape(" writes a package from DIR. ") + RoffBold("inspect") +
                     RoffEscape(" prints its trailer, header blocks and records. ") + RoffBold("verify") +
                     RoffEscape(" reads every volume, inflates every record and checks the checksums and tokens. ") +
                     RoffBold("init") + RoffEscape(" writes DIR/package.ini, a commented description file."));
  page.RoffParagraph(
      RoffBold("feed") +
      RoffEscape(" writes the update-info file that the update agents in the field fetch, for PACKAGE, the new "
                 "package they are to install, and with --notice the notice they show instead. An agent that meets "
                 "a broken feed does not complain, it never updates; so feed refuses a version not above the "
                 "previous feed's, a name that is no plain file name or one of the agent's own files, an address "
                 "that is not http:// or https://, a package that is damaged or split, and a notice whose token is "
                 "not the package's. ") +
      RoffBold("verify --feed") +
      RoffEscape(" holds a published feed, the notice beside it and PACKAGE to the same rules."));

  page.Section("BUILD OPTIONS");
  page.Paragraph(
      "Each option NAME is also a key NAME = VALUE in the section of a description file shown below (read with "
      "-f), and a language is a line NAME = FILE of [languages]; paths there are relative to the file, switches "
      "take yes or no, and options on the command line override the file.");
  // No section string equals "-", so the first option that can open a subsection always does; the
  // heading follows table order, so options of one section must be adjacent in OptionTable or
  // their heading appears twice.
  std::string current = "-";
  for (const auto& o : OptionTable()) {
    if (!(o.commands & kForBuild) || IsGeneralOption(o)) continue;
    const std::string section = o.section ? "[" + std::string(o.section) + "]" : "command line only";
    // The -f option never opens a heading and is listed under whatever subsection is current, or
    // under none if it comes first.
    if (section != current && o.shortName != 'f') {
      page.Subsection(section);
      current = section;
    }
    OptionItem(page, o);
  }
  page.Section("FEED OPTIONS");
  page.Paragraph("These are the keys of the [feed] section; with -f, PACKAGE defaults to the package the file builds.");
  for (const auto& o : OptionTable())
    if ((o.commands & kForFeed) && !IsGeneralOption(o) && o.shortName != 'f') OptionItem(page, o);
  page.Section("INSPECT AND VERIFY OPTIONS");
  for (const auto& o : OptionTable())
    if ((o.commands & (kForInspect | kForVerify)) && !IsGeneralOption(o)) OptionItem(page, o);
  page.Section("GENERAL OPTIONS");
  for (const auto& o : OptionTable())
    if (IsGeneralOption(o)) OptionItem(page, o);

  page.Section("ENVIRONMENT");
  page.Item(RoffBold("SOURCE_DATE_EPOCH"),
            "seconds since 1970: build makes the same bytes from the same inputs and clamps the files' times to it; "
            "feed takes its stamp from it.");
  page.Section("EXIT STATUS");
  page.Paragraph(
      "0 success, 1 failure (a damaged package, a refused feed), 2 a command line that cannot be followed. "
      "On any error nothing is left behind.");
  page.Section("FILES");
  page.Item(RoffItalic("/usr/share/pkgbuild/pkgstub.exe"), "the setup stub installed with pkgbuild, for --stub.");
  page.Section("EXAMPLES");
  // ".nf" and ".fi" switch filling off and on again, so each example command keeps its own line.
  page.Lines(".nf\n" +
             RoffEscape("pkgbuild build --stub /usr/share/pkgbuild/pkgstub.exe --out setup.exe --engine setup.exe "
                        "--token SECRET files\n"
                        "pkgbuild feed setup.exe --version 3 --url https://updates.example.com/app "
                        "--previous app.info --out app.info\n"
                        "pkgbuild verify --feed app.info setup.exe") +
             "\n.fi");
  page.Section("SEE ALSO");
  page.Lines(RoffBold("bioscli") + "(8)");
  return page.Text();
}

}  // namespace pkgbuild
