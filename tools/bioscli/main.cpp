// bioscli: the administrators' command-line client of kelbapi and keldata.
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Errors.h"
#include "Session.h"

namespace bioscli {

namespace {

// Exit code when a command fails or reports a failure. kUsage below is for a command line that
// cannot be followed, and also prints the --help hint.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Everything a command found; with --json one object on one line.
void PrintReport(const Report& report, bool json) {
  if (!json) {
    // In text mode, a summary replaces the body entirely.
    Print(report.summary.empty() ? report.body.Text() : report.summary + "\n");
    return;
  }
  // The body is copied because `report` is const. "message" and "error" come after the command's
  // own keys.
  Value body = report.body;
  if (!report.summary.empty()) body.Add("message", Value::Text(report.summary));
  if (!report.failure.empty()) body.Add("error", Value::Object().Add("message", Value::Text(report.failure)));
  Print(body.Json() + "\n");
}

// A failure on standard error; with --json also as an object on standard output.
int Fail(int code, const std::string& command, const std::string& message, bool json, Value details = Value::Object()) {
  // With a known command, the line reads "bioscli: NAME: message".
  std::fprintf(stderr, "bioscli: %s%s\n", command.empty() ? "" : (command + ": ").c_str(), message.c_str());
  if (code == kUsage) std::fprintf(stderr, "Try 'bioscli --help'.\n");
  if (json) {
    Value error = Value::Object();
    if (!command.empty()) error.Add("command", Value::Text(command));
    error.Add("message", Value::Text(message)).Add("exit_code", Value::Int(code));
    // "details" is always present, as an empty object when there are none.
    Print(Value::Object().Add("error", error.Add("details", details)).Json() + "\n");
  }
  return code;
}

int Run(const CommandLine& line, bool json) {
  const std::string name = line.call.command ? line.call.command->name : "";
  // The session lives for this one command only; the catch blocks read its Init notes.
  Session session;
  try {
    const Report report = line.call.command->run(line.call, session);
    PrintReport(report, json);
    // Passes json=false because PrintReport has already put the failure into the JSON object.
    // Standard output keeps one document, while the message still goes to standard error with exit
    // code 1.
    if (!report.failure.empty()) return Fail(kFailed, name, report.failure, false);
    return 0;
  } catch (const UsageError& e) {
    return Fail(kUsage, name, e.what(), json);
  } catch (const ServiceFailure& e) {
    std::string message = e.what();
    // Adds the Init history in parentheses, for example "(kelbapi's Init had failed: /dev/kebbapi:
    // No such file or directory)".
    if (!session.InitNotes().empty()) message += " (" + session.InitNotes() + ")";
    return Fail(kFailed, name, message, json,
                Value::Object()
                    .Add("function", Value::Text(e.Function()))
                    .Add("error_code", Value::Int(e.ErrorCode()))
                    .Add("status_text", Value::Text(e.StatusText())));
  } catch (const std::exception& e) {
    return Fail(kFailed, name, e.what(), json);
  }
}

}  // namespace

int Main(int argc, char** argv) {
  // Skips argv[0], the program's own name.
  const std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine line;
  try {
    line = ParseCommandLine(args);
  } catch (const UsageError& e) {
    // Parsing failed, so line.call.json is not available; JsonAsked looks at the raw arguments
    // instead.
    return Fail(kUsage, "", e.what(), JsonAsked(args));
  }
  const bool json = line.call.json;
  int code = 0;
  if (line.kind == CommandLine::kHelp)
    Print(line.call.command ? CommandUsage(*line.call.command) : UsageText());
  else if (line.kind == CommandLine::kVersion)
    Print(VersionText());
  else
    code = Run(line, json);
  // A write error on standard output turns into exit code 1 even when the command itself
  // succeeded.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "bioscli: cannot write the output\n");
    return kFailed;
  }
  return code;
}

}  // namespace bioscli

int main(int argc, char** argv) { return bioscli::Main(argc, argv); }
