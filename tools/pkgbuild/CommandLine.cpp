#include <libdeflate.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "BuildError.h"
#include "Command.h"
#include "DescriptionFile.h"
#include "OptionTable.h"

namespace {

struct Verb {
  const char* name;
  Command::Kind kind;
  unsigned options;  // OptionCommand bit
};
const Verb kVerbs[] = {{"build", Command::kBuild, kForBuild},
                       {"inspect", Command::kInspect, kForInspect},
                       {"verify", Command::kVerify, kForVerify},
                       {"init", Command::kInit, kForInit}};

std::string OptionLabel(const OptionSpec& o) {
  std::string label = o.shortName ? std::string("-") + o.shortName + ", " : "";
  label += std::string("--") + o.name;
  if (o.value) label += std::string(" ") + o.value;
  return label;
}

void AppendHelpLine(std::string& text, const OptionSpec& o) {
  std::string line = "  " + OptionLabel(o);
  line += line.size() < 30 ? std::string(30 - line.size(), ' ') : "  ";
  text += line + o.help + "\n";
}

struct Given {
  const OptionSpec* spec;
  std::string value;
};

// Splits the arguments after the verb into options and plain arguments.
void Split(const std::vector<std::string>& args, const Verb& verb, std::vector<Given>& given,
           std::vector<std::string>& plain) {
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    if (spec->kind == OptionKind::kSwitch) {
      if (inlineValue) throw UsageError(label + " takes no value");
      value = "1";
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) throw UsageError(label + " needs a value");
      value = args[++i];
    }
    given.push_back({spec, value});
  }
}

void Apply(Command& cmd, const Given& g) {
  try {
    g.spec->apply(cmd, g.value);
  } catch (const OptionValueError& e) {
    throw UsageError(std::string("--") + g.spec->name + " " + e.what());
  }
}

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

void FinishBuild(Command& cmd, const std::vector<Given>& given, const std::vector<std::string>& plain) {
  if (plain.size() > 1) throw UsageError("build takes one DIR (got \"" + plain[0] + "\" and \"" + plain[1] + "\")");
  DescriptionOrigins origins;
  for (const Given& g : given) {
    if (g.spec->name != std::string("file")) continue;
    if (!cmd.descriptionFile.empty()) throw UsageError("build takes one description file (-f)");
    Apply(cmd, g);
    origins = LoadDescriptionFile(cmd.descriptionFile, cmd);
  }
  // Options on the command line override the file; languages given here replace
  // the file's list rather than adding to it.
  bool languagesCleared = false;
  for (const Given& g : given) {
    if (g.spec->name == std::string("file")) continue;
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
  ReadSourceDateEpoch(cmd.build);
  origins.CheckInputs();

  BuildOptions& o = cmd.build;
  // The engine is looked up in the source folder only when building; an error
  // then names the description file's line.
  if (const auto it = origins.lines.find("engine"); it != origins.lines.end()) o.engineOrigin = it->second;
  const char* fileHint = cmd.descriptionFile.empty() ? "" : " (or in the description file)";
  if (o.stub.empty()) throw UsageError(std::string("build needs --stub FILE") + fileHint);
  if (o.out.empty()) throw UsageError(std::string("build needs --out OUT") + fileHint);
  if (o.sourceDir.empty()) throw UsageError(std::string("build needs a source folder DIR") + fileHint);
  if (o.downloadPackage && !o.hasDownload)
    throw UsageError("--download-package needs the download settings of --download or --download-url");
}

}  // namespace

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
  for (const Given& g : given) {
    const std::string name = g.spec->name;
    if (name == "help" || name == "version") {
      Apply(cmd, g);
      return cmd;
    }
  }
  if (cmd.kind == Command::kBuild) {
    FinishBuild(cmd, given, plain);
    return cmd;
  }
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
      "  pkgbuild init DIR\n"
      "  pkgbuild --help | --version\n"
      "\n"
      "build packs every file under DIR behind a copy of the stub. A package description\n"
      "file (-f, see init) holds the same settings as the options: each option NAME is a\n"
      "key NAME = VALUE in the [section] shown, switches take yes or no, paths are relative\n"
      "to the file, and languages are NAME = FILE lines of [languages].\n"
      "\n"
      "build options:\n";
  std::string section = "-";
  for (const auto& o : OptionTable()) {
    if (!(o.commands & kForBuild) || (o.commands & kForInit)) continue;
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
      "init writes DIR/package.ini, a commented example description file.\n"
      "\n"
      "SOURCE_DATE_EPOCH=SECONDS in the environment makes build reproducible, as\n"
      "--reproducible does, and clamps the files' times to that date.\n"
      "Exit codes: 0 success, 1 failure (or a damaged package), 2 usage error.\n"
      "\n";
  for (const auto& o : OptionTable())
    if (o.commands == kForAll) AppendHelpLine(text, o);
  return text;
}

std::string VersionText() {
  return std::string("pkgbuild ") + PKGBUILD_VERSION + " (compression: libdeflate " + LIBDEFLATE_VERSION_STRING + ")\n";
}
