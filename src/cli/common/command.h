#pragma once
// The command table of the command-line programs. Each command declares its
// options once (name, range, default) and registers itself statically:
//
//   static const TCliRegistration reg({"invert", "Inverts the colours", {}, 2, RunInvert});
//
// Options are named after the tool window's captions in lower-case kebab
// form, with the controls' ranges and defaults.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/types.h"

class TDIB;

struct TCliOption {
  std::string Name;  // without the leading "--"
  std::string Help;
  double Min = 0, Max = 0, Default = 0;  // numeric options; Min == Max: unchecked
  enum Kind { Int, Real, Flag, Text } Type = Int;
  std::string DefaultText;  // for Text options
};

// The usual kinds of option, so commands declare their tables in one line each.
inline TCliOption IntOption(const std::string& name, const std::string& help, int min, int max, int def) {
  TCliOption o;
  o.Name = name;
  o.Help = help;
  o.Min = min, o.Max = max, o.Default = def;
  o.Type = TCliOption::Int;
  return o;
}
inline TCliOption TextOption(const std::string& name, const std::string& help, const std::string& def) {
  TCliOption o;
  o.Name = name;
  o.Help = help;
  o.Type = TCliOption::Text;
  o.DefaultText = def;
  return o;
}
inline TCliOption FlagOption(const std::string& name, const std::string& help) {
  TCliOption o;
  o.Name = name;
  o.Help = help;
  o.Type = TCliOption::Flag;
  return o;
}

// Parsed arguments: option values by name (defaults filled in), positional
// arguments in order.
struct TCliArgs {
  std::map<std::string, std::string> Values;
  std::vector<std::string> Positional;
  int Int(const std::string& name) const;
  double Real(const std::string& name) const;
  bool Flag(const std::string& name) const;
  const std::string& Text(const std::string& name) const;

  // Where a command's messages go. On the command line Error writes a line
  // on stderr and Print one on stdout; a recipe step or a batch job sets
  // the two strings, so that its messages stay with its file and parallel
  // jobs do not mix their lines.
  std::string* Errors = nullptr;
  std::string* Output = nullptr;
  void Error(const std::string& line) const;
  void Print(const std::string& line) const;
};

struct TCliCommand {
  std::string Name;
  std::string Summary;
  std::vector<TCliOption> Options;
  int Positionals = 2;  // usually INPUT OUTPUT; -1: one or more (FILES...)
  // Returns the exit code: 0 ok, 1 failed (message already on stderr).
  std::function<int(const TCliArgs&)> Run;
  // Positional part of the usage line, e.g. "INPUT OUTPUT"; an argument whose
  // word starts with OUTPUT is a file to write: empty names and folders are
  // usage errors.
  std::string Usage;
  // Commands that turn one picture into another give their body in this
  // form instead of Run: the picture in, the result in its place, no files,
  // messages through args.Error. The table runs it from INPUT to OUTPUT, and
  // recipes chain the bodies in memory. Returns 0, 1 (failed) or 2 (an
  // option value it cannot use).
  std::function<int(const TCliArgs&, TDIB& picture)> Apply = nullptr;
};

// A command that turns one picture into another (see TCliCommand::Apply);
// usage names its two positional arguments.
TCliCommand PictureCommand(std::string name, std::string summary, std::vector<TCliOption> options,
                           std::function<int(const TCliArgs&, TDIB&)> apply,
                           std::string usage = "INPUT OUTPUT");

struct TCliRegistration {
  explicit TCliRegistration(TCliCommand command);
};

const std::vector<TCliCommand>& CliCommands();
// The command of that name, or null.
const TCliCommand* FindCliCommand(const std::string& name);

// Reads a command's arguments as the command line gives them (options with
// their defaults filled in, values checked against their ranges, the number
// of positional arguments); false with the problem in `problem` (e.g.
// "--band must lie in 1..50, got 80").
bool ParseCliArgs(const TCliCommand& c, const std::vector<std::string>& args, TCliArgs& parsed,
                  std::string& problem);

// "PROGRAM NAME [--option value]... ARGS", as usage messages show it.
std::string CliUsageLine(const std::string& program, const TCliCommand& c);
// An option's kind, range and default, as `help` shows them ("0..100, default 50").
std::string CliOptionRange(const TCliOption& o);

// Runs the program on its arguments (argv[0] names it in messages) and
// returns the exit code: 0 ok, 1 failed, 2 usage error. Besides the
// commands: --help, --version, and --man (the manual page in roff).
int RunCli(int argc, const char* const* argv);

// The index of the option's text among choices; -1 after a message (through
// args.Error) that names the option and lists the choices (exit with 2 then).
int CliChoice(const TCliArgs& args, const std::string& option, const std::vector<std::string>& choices);

// A blend mode by its name (any case, spaces or dashes: "soft-light") or
// its number 0..25; -1 when there is none.
int CliBlendMode(const std::string& text);
// The 26 modes' names in lower-case kebab form, separated by ", ".
std::string CliBlendModeList();

// "#RRGGBB" or "RRGGBB" into a colour value (red in the low byte).
bool CliParseColor(const std::string& text, TColor& color);

// Loads a picture; on failure prints "<file> could not be opened." and the
// loader's reason on stderr (or through args.Error).
bool CliLoadPicture(const std::string& fileName, TDIB& picture);
bool CliLoadPicture(const TCliArgs& args, const std::string& fileName, TDIB& picture);
// Saves a picture by the name's extension; returns the exit code (0, or 1
// with "Image could not be saved." and the reason on stderr).
int CliSavePicture(const std::string& fileName, const TDIB& picture, int quality = 75);

// Steps of `demo DIR`: each writes a few pictures made from the built-in
// sample picture into the folder and returns an exit code. Steps run in the
// order of their names.
struct TCliDemoStep {
  std::string Name;
  std::function<int(const TDIB& sample, const std::string& folder)> Run;
};
struct TCliDemoRegistration {
  explicit TCliDemoRegistration(TCliDemoStep step);
};
const std::vector<TCliDemoStep>& CliDemoSteps();
