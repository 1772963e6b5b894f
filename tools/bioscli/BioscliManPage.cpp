/*
 * Builds the bioscli(8) man page as roff text, one ManPage section call after another. The
 * COMMANDS and OPTIONS sections are produced from CommandTable and OptionTable, so a new command
 * or option shows up here without editing this file. Each command's entry lists, in OptionTable
 * order, every option whose bit is set in that command's options mask. Each option's entry then
 * names the commands that accept it, found from the same masks. The other sections are fixed text.
 */
#include "BioscliManPage.h"

#include "Commands.h"
#include "RoffText.h"

namespace bioscli {

using tooltext::ManPage;
using tooltext::RoffBold;
using tooltext::RoffEscape;
using tooltext::RoffItalic;
using tooltext::RoffOption;

namespace {

// RoffOption gets "--name" and the option's value placeholder; a null value means the option is a
// flag.
std::string OptionTag(const OptionSpec& o) { return RoffOption(std::string("--") + o.name, o.value); }

}  // namespace

std::string BioscliManPage() {
  ManPage page("BIOSCLI", 8, "bioscli " BIOSCLI_VERSION, "System Administration");
  page.Section("NAME");
  page.Lines("bioscli \\- read and set the BIOS services and read the BIOS data of this machine");
  page.Section("SYNOPSIS");
  page.Lines(RoffBold("bioscli") + " [" + RoffBold("--json") + "] " + RoffItalic("COMMAND") + " [" +
             RoffItalic("ARGUMENT") + "...] [" + RoffItalic("OPTION") + "...]");
  page.Section("DESCRIPTION");
  page.Paragraph(
      "bioscli reaches the BIOS services through the kelbapi library and the BIOS data area and SMBIOS structures "
      "through the keldata library, as any management program does. Each command prints text, or with --json one "
      "JSON object on one line. Writing commands change the machine without asking and say what they changed, "
      "then read the value back. A dump is written beside FILE and then takes its name, and never replaces a file "
      "without --force. Numbers are decimal or 0x hexadecimal.");
  page.Section("COMMANDS");
  for (const CommandSpec& c : CommandTable()) {
    std::string tag = RoffBold(c.name);
    // An empty synopsis string means the command takes no arguments, so only the bold name is
    // shown; the synopsis must not be null, because it is dereferenced.
    if (*c.synopsis) tag += " " + RoffItalic(c.synopsis);
    for (const OptionSpec& o : OptionTable())
      if (c.options & o.bit) tag += " [" + OptionTag(o) + "]";
    page.Item(tag, c.help);
  }
  page.Section("OPTIONS");
  page.Item(RoffBold("--json"), "print one JSON object instead of text (errors too)");
  for (const OptionSpec& o : OptionTable()) {
    std::string users;
    for (const CommandSpec& c : CommandTable())
      if (c.options & o.bit) users += (users.empty() ? "" : ", ") + std::string(c.name);
    page.Item(OptionTag(o), std::string(o.help) + " (" + users + ")");
  }
  page.Item(RoffBold("-h") + ", " + RoffBold("--help"), "the commands and options; after a command, that command's");
  page.Item(RoffBold("--version"), "bioscli's version");
  page.Section("EXIT STATUS");
  page.Paragraph(
      "0 success; 1 a failed service (standard error names the function, its error code and the status text of "
      "that code; with --json an error object holds them) or another failure; 2 a command line that cannot be "
      "followed, in which case nothing is sent to a driver.");
  page.Section("FILES");
  page.Item(RoffItalic("/dev/kebbapi"), "the BIOS API driver, reached through kelbapi");
  page.Item(RoffItalic("/dev/kebdata"), "the BIOS data driver, reached through keldata");
  page.Item(RoffItalic("/proc/smbios/raw/TYPE.0"), "the SMBIOS structures keldata indexes");
  page.Item(RoffItalic("kelbapi.ini") + ", " + RoffItalic("keldata.ini"),
            "trace settings of the libraries, in the current folder or /opt/corvalin/trace/");
  page.Section("EXAMPLES");
  // The .nf and .fi requests stay unescaped so roff keeps the examples' line breaks; only the
  // example text itself passes through RoffEscape.
  page.Lines(".nf\n" + RoffEscape("bioscli token-write 0x10 7\nbioscli --json boot-order\nbioscli object 10001") +
             "\n.fi");
  page.Section("SEE ALSO");
  page.Lines(RoffBold("pkgbuild") + "(1)");
  return page.Text();
}

}  // namespace bioscli
