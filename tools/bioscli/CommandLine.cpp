/*
 * Turns bioscli's argument words into a CommandLine and writes the help, usage and version texts.
 * ParseCommandLine scans once: options are recognised anywhere until "--", the first other word
 * must be a command, and every later word is an argument. Command options are only collected
 * during the scan and checked against the command's options mask afterwards, so they may come
 * before the command. An unknown option or command throws during the scan, before help or version
 * is considered. JsonAsked scans the same words on its own and never throws, so it still answers
 * for a line that ParseCommandLine rejects.
 */
#include "CommandLine.h"

#include <algorithm>

#include "Errors.h"

namespace bioscli {

namespace {

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& c : CommandTable())
    if (name == c.name) return &c;
  return nullptr;
}

const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& o : OptionTable())
    if (name == o.name) return &o;
  return nullptr;
}

std::string OptionLabel(const OptionSpec& o) {
  return std::string("--") + o.name + (o.value ? std::string(" ") + o.value : std::string());
}

// Indents by two spaces and pads left up to width; when left is too long, it is followed by just
// two spaces. Example: "--json" with width 20 gets 12 spaces, so right starts at column 20.
std::string Column(const std::string& left, size_t width, const std::string& right) {
  return "  " + left + (left.size() + 2 < width ? std::string(width - left.size() - 2, ' ') : "  ") + right + "\n";
}

// Same shape as the man page's command tag, without roff: name, synopsis, then each accepted
// option in brackets in OptionTable order.
std::string Synopsis(const CommandSpec& c) {
  std::string s = c.name;
  if (*c.synopsis) s += std::string(" ") + c.synopsis;
  for (const OptionSpec& o : OptionTable())
    if (c.options & o.bit) s += " [" + OptionLabel(o) + "]";
  return s;
}

// Options given after a command are checked once the command is known.
struct GivenOption {
  const OptionSpec* spec;
  std::string value;
};

// Both bounds are inclusive; the message lists the synopsis, or says "no arguments" when it is
// empty.
void CheckArgumentCount(const CommandSpec& c, size_t count) {
  if (count < c.minArgs || count > c.maxArgs)
    throw UsageError(std::string(c.name) + " takes " +
                     (*c.synopsis ? std::string("the arguments ") + c.synopsis : std::string("no arguments")) +
                     " (got " + std::to_string(count) + ")");
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<GivenOption> given;
  bool help = false, version = false, optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
      const size_t eq = a.find('=');
      // Only a double-dash name is looked up. Example: "--size=10" has eq 6, so substr(2, 4) gives
      // "size" and the inline value is "10".
      const std::string name = a.substr(a[1] == '-' ? 2 : 1, eq == std::string::npos ? std::string::npos : eq - 2);
      const bool inlineValue = eq != std::string::npos && a[1] == '-';
      if (a == "-h" || a == "--help") {
        help = true;
      } else if (a == "--version") {
        version = true;
      } else if (a == "--json") {
        line.call.json = true;
      } else if (const OptionSpec* o = a[1] == '-' ? FindOption(name) : nullptr) {
        GivenOption g{o, ""};
        // A flag option given "=value" is refused. A value option takes its inline value or else
        // the next word, even when that word starts with "-".
        if (!o->value) {
          if (inlineValue) throw UsageError("--" + name + " takes no value");
        } else if (inlineValue) {
          g.value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          g.value = args[++i];
        } else {
          throw UsageError("--" + name + " needs a value (" + o->value + ")");
        }
        given.push_back(g);
      } else {
        throw UsageError("unknown option " + a);
      }
    } else if (!line.call.command) {
      line.call.command = FindCommand(a);
      if (!line.call.command) throw UsageError("unknown command \"" + a + "\"");
    } else {
      line.call.args.push_back(a);
    }
  }
  // Help wins over version, and both are checked before a command is required, so "bioscli --help"
  // needs none.
  if (help) {
    line.kind = CommandLine::kHelp;
    return line;
  }
  if (version) {
    line.kind = CommandLine::kVersion;
    return line;
  }
  const CommandSpec* c = line.call.command;
  if (!c) throw UsageError("no command given");
  CheckArgumentCount(*c, line.call.args.size());
  // Options are checked in the order given. A second use of the same option is refused, and a flag
  // is stored with an empty value.
  for (const GivenOption& g : given) {
    if (!(c->options & g.spec->bit)) throw UsageError(std::string(c->name) + " takes no option --" + g.spec->name);
    if (line.call.options.count(g.spec->name)) throw UsageError(std::string("--") + g.spec->name + " given twice");
    line.call.options[g.spec->name] = g.value;
  }
  return line;
}

// Skips the value of a value-taking option, so in "--size --json" the word --json is the size's
// value and this returns false. "--json=1" is not matched.
bool JsonAsked(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") return false;
    if (a == "--json") return true;
    // An option whose value is the next argument: that argument is its value.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0 && a.find('=') == std::string::npos) {
      const OptionSpec* o = FindOption(a.substr(2));
      if (o && o->value) ++i;
    }
  }
  return false;
}

std::string UsageText() {
  std::string text =
      "Usage: bioscli [--json] COMMAND [ARGUMENT...] [OPTION...]\n"
      "\n"
      "Reads and sets the machine's BIOS services through kelbapi and reads the BIOS\n"
      "data area and SMBIOS structures through keldata.\n"
      "\n"
      "Commands:\n";
  // The width is the longest "name synopsis" plus 4, so every command line gets at least two
  // spaces before its help. An option label that is longer than that falls back to two spaces in
  // Column.
  size_t width = 0;
  for (const CommandSpec& c : CommandTable()) {
    const std::string s = std::string(c.name) + (*c.synopsis ? std::string(" ") + c.synopsis : "");
    width = std::max(width, s.size() + 4);
  }
  for (const CommandSpec& c : CommandTable())
    text += Column(std::string(c.name) + (*c.synopsis ? std::string(" ") + c.synopsis : ""), width, c.help);
  text += "\nOptions:\n";
  text += Column("--json", width, "print one JSON object instead of text");
  for (const OptionSpec& o : OptionTable()) {
    std::string users;
    for (const CommandSpec& c : CommandTable())
      if (c.options & o.bit) users += (users.empty() ? "" : ", ") + std::string(c.name);
    text += Column(OptionLabel(o), width, std::string(o.help) + " (" + users + ")");
  }
  text += Column("-h, --help", width, "this text; after a command, that command's");
  text += Column("--version", width, "bioscli's version");
  text +=
      "\nNumbers are decimal or 0x hex. Writing commands change the machine without\n"
      "asking and say what they changed; a dump never replaces a file without --force.\n"
      "Exit codes: 0 success, 1 a failed service (with its error code and status text)\n"
      "or another failure, 2 a command line that cannot be followed.\n";
  return text;
}

std::string CommandUsage(const CommandSpec& command) {
  std::string text = "Usage: bioscli [--json] " + Synopsis(command) + "\n\n" + command.help + "\n";
  if (command.options) text += "\nOptions:\n";
  for (const OptionSpec& o : OptionTable())
    if (command.options & o.bit) text += Column(OptionLabel(o), 20, o.help);
  return text;
}

std::string VersionText() { return "bioscli " BIOSCLI_VERSION "\n"; }

}  // namespace bioscli
