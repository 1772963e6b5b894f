/*
 * Turns argv into a Command. The first word picks help, version or a verb. Split sorts the
 * remaining words into recognised options and plain arguments, and a finisher for the verb applies
 * them. For build and feed, a description file given with -f is applied first, so that
 * command-line options overwrite its values; then the required settings are checked. Other verbs
 * take exactly one plain target. The help text is assembled from the option table, grouped by
 * description-file section.
 */
#include <libdeflate.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "BuildError.h"
#include "Command.h"
#include "DescriptionFile.h"
#include "OptionTable.h"

namespace pkgbuild {

namespace {

// Verb: options is the OptionCommand bit that FindOption uses, so a verb accepts only its own
// options and any other option is reported as unknown.
struct Verb {
  const char* name;
  Command::Kind kind;
  unsigned options;  // OptionCommand bit
};
// ParseCommandLine matches the first word exactly against these names; a word that is not here is
// an unknown command.
const Verb kVerbs[] = {{"build", Command::kBuild, kForBuild},
                       {"inspect", Command::kInspect, kForInspect},
                       {"verify", Command::kVerify, kForVerify},
                       {"init", Command::kInit, kForInit},
                       {"feed", Command::kFeed, kForFeed}};

// Example: shortName 'f', name "file" and value "FILE" give "-f, --file FILE"; an option without a
// short name starts directly with "--".
std::string OptionLabel(const OptionSpec& o) {
  std::string label = o.shortName ? std::string("-") + o.shortName + ", " : "";
  label += std::string("--") + o.name;
  if (o.value) label += std::string(" ") + o.value;
  return label;
}

void AppendHelpLine(std::string& text, const OptionSpec& o) {
  std::string line = "  " + OptionLabel(o);
  // Pads the label to column 30 so the help texts line up; a label of 30 characters or more gets
  // two spaces instead, so it never runs into its help.
  line += line.size() < 30 ? std::string(30 - line.size(), ' ') : "  ";
  text += line + o.help + "\n";
}

// An option as found on the command line, with its raw value; switches carry "1".
struct Given {
  const OptionSpec* spec;
  std::string value;
};

// Splits the arguments after the verb into options and plain arguments.
void Split(const std::vector<std::string>& args, const Verb& verb, std::vector<Given>& given,
           std::vector<std::string>& plain) {
  // Starts at 1 because args[0] is the verb. Once "--" is seen, optionsEnd makes every later word
  // plain.
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Words shorter than two characters (a lone "-" included) and words not starting with '-' are
    // plain arguments.
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      plain.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string value;
    bool inlineValue = false;
    if (a[1] == '-') {
      const size_t eq = a.find('=');
      // For "--name=value" the name is the text between "--" and the first '='. For example,
      // "--level=9" looks up "level" and keeps "9" as an inline value.
      spec = FindOption(a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2), verb.options);
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        inlineValue = true;
      }
    } else if (a.size() == 2) {
      spec = FindOption(a[1], verb.options);
    }
    if (!spec) throw UsageError("unknown option " + a + " for " + verb.name);
    const std::string label = std::string("--") + spec->name;
    // A switch always gets "1"; "--switch=x" is rejected instead of being read as a value.
    if (spec->kind == OptionKind::kSwitch) {
      if (inlineValue) throw UsageError(label + " takes no value");
      value = "1";
    } else if (!inlineValue) {
      // Without '=', a value option consumes the next word even when it starts with '-', and the
      // loop skips that word.
      if (i + 1 >= args.size()) throw UsageError(label + " needs a value");
      value = args[++i];
    }
    given.push_back({spec, value});
  }
}

// Prefixes the option's name to the value error, so "--level" plus the error's text becomes a
// usage error (exit code 2 per the help text).
void Apply(Command& cmd, const Given& g) {
  try {
    g.spec->apply(cmd, g.value);
  } catch (const OptionValueError& e) {
    throw UsageError(std::string("--") + g.spec->name + " " + e.what());
  }
}

// Unset or empty does nothing. Otherwise the value must be digits only, at most 12 of them, which
// also keeps strtoll far from overflow. A valid date switches reproducible on.
void ReadSourceDateEpoch(BuildOptions& o) {
  const char* env = std::getenv("SOURCE_DATE_EPOCH");
  if (!env || !*env) return;
  const std::string text = env;
  // Up to the year 9999; DOS date-times end in 2107 anyway.
  if (text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("SOURCE_DATE_EPOCH must be a whole number of seconds since 1970, not \"" + text + "\"");
  o.hasSourceDate = true;
  o.sourceDate = std::strtoll(text.c_str(), nullptr, 10);
  o.reproducible = true;
}

// Reads the description file (-f) into the command; its settings count until an
// option on the command line overrides them.
DescriptionOrigins LoadFile(Command& cmd, const std::vector<Given>& given, const char* verb) {
  DescriptionOrigins origins;
  // Visits every given -f. A second one throws before it is applied, so origins always come from a
  // single file.
  for (const Given& g : given) {
    if (g.spec->name != std::string("file")) continue;
    if (!cmd.descriptionFile.empty()) throw UsageError(std::string(verb) + " takes one description file (-f)");
    Apply(cmd, g);
    origins = LoadDescriptionFile(cmd.descriptionFile, cmd);
  }
  return origins;
}

void FinishBuild(Command& cmd, const std::vector<Given>& given, const std::vector<std::string>& plain) {
  // plain has at least two entries here, so both indices are valid.
  if (plain.size() > 1) throw UsageError("build takes one DIR (got \"" + plain[0] + "\" and \"" + plain[1] + "\")");
  DescriptionOrigins origins = LoadFile(cmd, given, "build");
  // Options on the command line override the file; languages given here replace
  // the file's list rather than adding to it.
  bool languagesCleared = false;
  // Command-line options are applied after the file and in the order given. Each one erases the
  // file's origin for that option, so CheckInputs skips file paths that have been replaced.
  for (const Given& g : given) {
    if (g.spec->name == std::string("file")) continue;
    // The first --language on the command line clears the file's list once; later ones add to the
    // list it then builds.
    if (g.spec->kind == OptionKind::kLanguage && !languagesCleared) {
      cmd.build.languages.clear();
      languagesCleared = true;
    }
    Apply(cmd, g);
    origins.Overridden(g.spec->name);
  }
  if (!plain.empty()) {
    cmd.build.sourceDir = plain[0];
    origins.Overridden("source");
  }
  // Read after every option, so an environment date turns reproducible on even when the
  // description file switched it off.
  ReadSourceDateEpoch(cmd.build);
  // Runs only now, so only the file's inputs still in force must be readable.
  origins.CheckInputs(kForBuild);

  BuildOptions& o = cmd.build;
  // The engine is looked up in the source folder only when building; an error
  // then names the description file's line.
  if (const auto it = origins.lines.find("engine"); it != origins.lines.end()) o.engineOrigin = it->second;
  const char* fileHint = cmd.descriptionFile.empty() ? "" : " (or in the description file)";
  if (o.stub.empty()) throw UsageError(std::string("build needs --stub FILE") + fileHint);
  if (o.out.empty()) throw UsageError(std::string("build needs --out OUT") + fileHint);
  if (o.sourceDir.empty()) throw UsageError(std::string("build needs a source folder DIR") + fileHint);
  // --download-package is meaningless without the download settings, which set hasDownload.
  if (o.downloadPackage && !o.hasDownload)
    throw UsageError("--download-package needs the download settings of --download or --download-url");
}

// Same order as FinishBuild (file first, then the command line), but without the special clearing
// of languages.
void FinishFeed(Command& cmd, const std::vector<Given>& given, const std::vector<std::string>& plain) {
  if (plain.size() > 1) throw UsageError("feed takes one PACKAGE (got \"" + plain[0] + "\" and \"" + plain[1] + "\")");
  DescriptionOrigins origins = LoadFile(cmd, given, "feed");
  for (const Given& g : given) {
    if (g.spec->name == std::string("file")) continue;
    Apply(cmd, g);
    origins.Overridden(g.spec->name);
  }
  origins.CheckInputs(kForFeed);
  FeedOptions& o = cmd.feed;
  // The package a description file builds is the one its feed offers.
  o.package = plain.empty() ? cmd.build.out : plain[0];
  ReadSourceDateEpoch(cmd.build);
  // The feed's clock: SOURCE_DATE_EPOCH when set, otherwise the current time in seconds, which
  // MakeFeed turns into the default stamp.
  o.now = cmd.build.hasSourceDate ? cmd.build.sourceDate : static_cast<int64_t>(std::time(nullptr));

  const char* fileHint = cmd.descriptionFile.empty() ? "" : " (or in the description file)";
  if (o.package.empty()) throw UsageError("feed needs the PACKAGE it offers");
  if (!o.hasVersion) throw UsageError(std::string("feed needs --version N") + fileHint);
  if (o.url.empty()) throw UsageError(std::string("feed needs --url URL") + fileHint);
  if (o.out.empty()) throw UsageError(std::string("feed needs --out FILE") + fileHint);
  // The notice and its download address come as a pair; exactly one of them is an error.
  if (o.notice.empty() != o.informUrl.empty()) throw UsageError("--notice and --inform-url go together");
  if (o.notice.empty() && (!o.noticeName.empty() || o.noticeWidth || o.noticeHeight))
    throw UsageError("--notice-name, --notice-width and --notice-height need --notice");
  // Each force key is rejected unless its base key is also on. For example, --ask-download-force
  // without --ask-download throws.
  const struct {
    const char *force, *key, *base, *baseKey;
  } forces[] = {{"--ask-download-force", "RequestConfirmationBeforeDownloadForce", "--ask-download",
                 "RequestConfirmationBeforeDownload"},
                {"--ask-install-force", "RequestConfirmationBeforeInstallForce", "--ask-install",
                 "RequestConfirmationBeforeInstall"}};
  for (const auto& f : forces)
    if (o.on.count(f.key) && !o.on.count(f.baseKey))
      throw UsageError(std::string(f.force) + " needs " + f.base + ": alone the agent never shows it");
  // Any shutdown method other than empty or "none", and any restart, needs the path of the running
  // program.
  const bool ends = !o.shutdown.empty() && o.shutdown != "none";
  if ((ends || o.on.count("RestartProcess")) && o.runningProcess.empty())
    throw UsageError(std::string(ends ? "--shutdown " + o.shutdown : "--restart") +
                     " needs --running-process PATH, the program to end and restart");
}

}  // namespace

// A bare help word returns the default kHelp command. An unknown verb throws before any option is
// looked at.
Command ParseCommandLine(const std::vector<std::string>& args) {
  Command cmd;
  if (args.empty()) throw UsageError("no command given");
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") return cmd;
  if (first == "--version") {
    cmd.kind = Command::kVersion;
    return cmd;
  }
  const Verb* verb = nullptr;
  for (const Verb& v : kVerbs)
    if (first == v.name) verb = &v;
  if (!verb) throw UsageError("unknown command \"" + first + "\"");
  cmd.kind = verb->kind;

  std::vector<Given> given;
  std::vector<std::string> plain;
  Split(args, *verb, given, plain);
  // The first general option given is applied alone and ends parsing, before the description file
  // or any required-setting check. So a general option works even on a build without --stub.
  for (const Given& g : given) {
    if (IsGeneralOption(*g.spec)) {
      Apply(cmd, g);
      return cmd;
    }
  }
  if (cmd.kind == Command::kBuild) {
    FinishBuild(cmd, given, plain);
    return cmd;
  }
  if (cmd.kind == Command::kFeed) {
    FinishFeed(cmd, given, plain);
    return cmd;
  }
  // inspect, verify and init apply their options in order and then need exactly one plain
  // argument; init names it DIR, the others FILE.
  for (const Given& g : given) Apply(cmd, g);
  const char* what = cmd.kind == Command::kInit ? "DIR" : "FILE";
  if (plain.empty()) throw UsageError(std::string(verb->name) + " needs a " + what);
  if (plain.size() > 1) throw UsageError(std::string(verb->name) + " takes one " + what);
  cmd.target = plain[0];
  return cmd;
}

std::string UsageText() {
  std::string text =
      "usage:\n"
      "  pkgbuild build [-f FILE] [options] [DIR]\n"
      "  pkgbuild inspect FILE [--json]\n"
      "  pkgbuild verify FILE\n"
      "  pkgbuild verify --feed FEED FILE\n"
      "  pkgbuild init DIR\n"
      "  pkgbuild feed [-f FILE] PACKAGE --version N --url URL --out FEED [options]\n"
      "  pkgbuild --help | --version\n"
      "\n"
      "build packs every file under DIR behind a copy of the stub. A package description\n"
      "file (-f, see init) holds the same settings as the options: each option NAME is a\n"
      "key NAME = VALUE in the [section] shown, switches take yes or no, paths are relative\n"
      "to the file, and languages are NAME = FILE lines of [languages].\n"
      "\n"
      "build options:\n";
  // Starts as "-", which no section equals, so the first listed option always opens a heading. -f
  // never opens one, and an empty section gets the "command line only" heading.
  std::string section = "-";
  for (const auto& o : OptionTable()) {
    if (!(o.commands & kForBuild) || IsGeneralOption(o)) continue;
    const std::string s = o.section ? o.section : "";
    if (s != section && o.shortName != 'f') {
      text += s.empty() ? " command line only:\n" : " [" + s + "]\n";
      section = s;
    }
    AppendHelpLine(text, o);
  }
  text +=
      "\n"
      "inspect prints the trailer, header blocks, records and checksum verdict; --json\n"
      "prints one JSON object instead.\n"
      "verify reads a package and every further volume, inflates every record and checks\n"
      "the checksums and tokens; each problem is reported with its record and offset.\n"
      "verify --feed checks an update-info file (and the notice beside it) against FILE,\n"
      "the package it offers, as feed does before it writes one.\n"
      "init writes DIR/package.ini, a commented example description file.\n"
      "\n"
      "feed writes the update-info file the update agents fetch, for PACKAGE (with -f:\n"
      "the package the description file builds, and the keys of its [feed] section).\n"
      "It refuses what agents would silently ignore: a version not above the previous\n"
      "feed's, a name that is no plain file name, an address that is not http:// or\n"
      "https://, a notice whose token is not the package's.\n"
      "\n"
      "feed options:\n";
  // Feed options are listed flat, without -f, which the usage line already shows.
  for (const auto& o : OptionTable())
    if ((o.commands & kForFeed) && !IsGeneralOption(o) && o.shortName != 'f') AppendHelpLine(text, o);
  text +=
      "\n"
      "SOURCE_DATE_EPOCH=SECONDS in the environment makes build reproducible, as\n"
      "--reproducible does, and clamps the files' times to that date; feed takes its\n"
      "stamp from it.\n"
      "Exit codes: 0 success, 1 failure (or a damaged package), 2 usage error.\n"
      "\n";
  // General options come last, after the environment and exit-code notes.
  for (const auto& o : OptionTable())
    if (IsGeneralOption(o)) AppendHelpLine(text, o);
  return text;
}

// Both versions are fixed when the program is compiled: its own from PKGBUILD_VERSION, and
// libdeflate's from its header.
std::string VersionText() {
  return std::string("pkgbuild ") + PKGBUILD_VERSION + " (compression: libdeflate " + LIBDEFLATE_VERSION_STRING + ")\n";
}

}  // namespace pkgbuild
