/*
 * Turns a command line into one call of a registered command and an exit code. Static registration
 * objects fill the command table before RunCli looks a name up in it. ParseCliArgs then lays the
 * given options over the defaults as text, the counts and output names are checked, and the
 * command's Run is called, or its Apply between a load and a save. Commands read the stored text
 * back through the typed getters of TCliArgs. Usage problems end in 2 and failures in 1, and a
 * usage problem is reported before the command's body starts.
 */
#include "cli/common/command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "cli/common/manpage.h"
#include "common/programinfo.h"
#include "image/dib.h"
#include "image/filenames.h"
#include "image/files.h"

namespace {

// The table is a local static so that it exists as soon as the first registration object asks for
// it. Those objects may sit in several source files, whose initialisation order is not fixed; a
// plain global could still be unconstructed then.
std::vector<TCliCommand>& Commands() {
  static std::vector<TCliCommand> commands;
  return commands;
}

std::vector<TCliDemoStep>& DemoSteps() {
  static std::vector<TCliDemoStep> steps;
  return steps;
}

// The part after the last slash: "/usr/bin/tool" gives "tool". A null argv0, which RunCli passes
// when argc is 0, gives the fixed name.
std::string ProgramName(const char* argv0) {
  std::string name = argv0 ? argv0 : "tessly-cli";
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Ten significant digits without trailing zeros: 50.0 gives "50", 0.25 gives "0.25". ParseCliArgs
// stores defaults in this form and Int() reads them back with strtoll, so whole numbers must not
// turn into exponent form; the largest int has ten digits and still fits.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The pointer leads into the table's vector, so a later registration may invalidate it. With
// duplicate names the one registered first is found.
const TCliCommand* FindCommand(const std::string& name) {
  for (const TCliCommand& c : Commands())
    if (c.Name == name) return &c;
  return nullptr;
}

std::string UsageLine(const std::string& program, const TCliCommand& c) {
  std::string line = program + " " + c.Name;
  if (!c.Options.empty()) line += " [--option value]...";
  if (!c.Usage.empty()) line += " " + c.Usage;
  return line;
}

void PrintHelp(const std::string& program, const TCliCommand& c) {
  std::printf("%s\n  %s\n", UsageLine(program, c).c_str(), c.Summary.c_str());
  if (c.Options.empty()) return;
  std::printf("Options:\n");
  for (const TCliOption& o : c.Options)
    std::printf("  --%-22s %s (%s)\n", o.Name.c_str(), o.Help.c_str(), CliOptionRange(o).c_str());
}

// Sorts pointers and leaves the table in registration order. "help" and "list" are printed by hand
// because RunCli handles them itself and they have no table entry.
void PrintList() {
  std::vector<const TCliCommand*> sorted;
  for (const TCliCommand& c : Commands()) sorted.push_back(&c);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Name < b->Name; });
  std::printf("%-16s %s\n", "help", "Shows the options of a command: help COMMAND");
  std::printf("%-16s %s\n", "list", "Lists the commands");
  for (const TCliCommand* c : sorted) std::printf("%-16s %s\n", c->Name.c_str(), c->Summary.c_str());
}

// Returns the exit code 2 so that callers can report and leave in one statement. With a command
// its own usage line is shown, otherwise the general one.
int UsageError(const std::string& program, const std::string& message, const TCliCommand* c = nullptr) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  if (c)
    std::fprintf(stderr, "usage: %s\n(see \"%s help %s\")\n", UsageLine(program, *c).c_str(), program.c_str(),
                 c->Name.c_str());
  else
    std::fprintf(stderr,
                 "usage: %s COMMAND [--option value]... ARGUMENTS   (\"%s list\" lists the commands)\n",
                 program.c_str(), program.c_str());
  return 2;
}

// Numbers have one form: an optional "-", digits, and for real values an
// optional fraction and exponent. No blanks, no "+", no hexadecimal.
bool NumberForm(const std::string& text, bool integer) {
  // The sign is skipped only when something follows it; a lone "-" stays in place and fails for
  // want of digits.
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  size_t count = digits();
  if (!integer && i < text.size() && text[i] == '.') {
    ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." alone does
    // not.
    count += digits();
  }
  if (count == 0) return false;
  if (!integer && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // An exponent needs a digit of its own: "1e" and "1e-" are refused, "1e-3" passes.
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// Checks one option value; an empty result means it is fine.
std::string CheckValue(const TCliOption& o, const std::string& value) {
  if (o.Type == TCliOption::Text || o.Type == TCliOption::Flag) return "";
  const char* begin = value.c_str();
  char* end = nullptr;
  // The conversion functions set errno on a range error but do not clear it on success, so a stale
  // ERANGE would reject a good value.
  errno = 0;
  double v;
  if (o.Type == TCliOption::Int) {
    const long long i = std::strtoll(begin, &end, 10);
    v = double(i);
  } else {
    v = std::strtod(begin, &end);
  }
  // The form check refuses what strtoll and strtod would take, such as " 5", "+5", "0x10" or
  // "inf". The end pointer catches text that the conversion stopped short of, for instance at the
  // point under a locale with a decimal comma. ERANGE covers well-formed numbers that are too
  // large, like 1e400.
  if (!NumberForm(value, o.Type == TCliOption::Int) || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    return "--" + o.Name + ": \"" + value + "\" is not " +
           (o.Type == TCliOption::Int ? "an integer" : "a number");
  // Both bounds are allowed values: with 1..50, 50 passes and 80 is refused. Equal bounds mean
  // that the option has no range.
  if (o.Min != o.Max && (v < o.Min || v > o.Max))
    return "--" + o.Name + " must lie in " + Number(o.Min) + ".." + Number(o.Max) + ", got " + value;
  return "";
}

// Positional arguments that name a file to write (their usage word starts
// with OUTPUT) must name a file: not empty, not a folder.
std::string CheckOutputNames(const TCliCommand& c, const std::vector<std::string>& positional) {
  std::istringstream usage(c.Usage);
  std::string word;
  // Usage words and arguments are paired by position, so in "INPUT OUTPUT" the second argument is
  // the one tested. The usage text must therefore list its words in argument order.
  for (size_t i = 0; usage >> word && i < positional.size(); ++i) {
    if (word.compare(0, 6, "OUTPUT") != 0) continue;
    const std::string& name = positional[i];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is the
    // base. "out/" leaves an empty base.
    const std::string base = name.substr(name.find_last_of('/') + 1);
    struct stat st;
    if (name.empty()) return word + " is empty";
    // The spelling alone settles "new/" or "..", even if no such folder exists yet; stat is needed
    // for an existing folder written without a slash.
    if (base.empty() || base == "." || base == ".." ||
        (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      return word + " \"" + name + "\" is a folder, not a file name";
  }
  return "";
}

// An INPUT OUTPUT command given in its picture form: loads, applies, saves.
int RunPicture(const TCliCommand& c, const TCliArgs& args) {
  TDIB picture;
  if (!CliLoadPicture(args.Positional[0], picture)) return 1;
  // A nonzero code from the body leaves before the save, so a failed step does not touch the
  // output file.
  if (const int code = c.Apply(args, picture)) return code;
  return CliSavePicture(args.Positional[1], picture);
}

int RunCommand(const std::string& program, const TCliCommand& c, const std::vector<std::string>& args) {
  TCliArgs parsed;
  std::string problem;
  // Checks run from cheap to costly, and RunPicture relies on them: it indexes two positional
  // arguments without testing the count.
  if (!ParseCliArgs(c, args, parsed, problem)) return UsageError(program, problem, &c);
  if (c.Positionals < 0 && parsed.Positional.empty())
    return UsageError(program, c.Name + " takes one argument or more, got none", &c);
  if (c.Positionals >= 0 && int(parsed.Positional.size()) != c.Positionals)
    return UsageError(program,
                      c.Name + " takes " + std::to_string(c.Positionals) + " argument" +
                          (c.Positionals == 1 ? "" : "s") + ", got " +
                          std::to_string(parsed.Positional.size()),
                      &c);
  problem = CheckOutputNames(c, parsed.Positional);
  if (!problem.empty()) return UsageError(program, problem, &c);
  try {
    // A command without Run must have Apply; PictureCommand builds such entries. Exceptions from
    // either path are turned into a message and exit code 1 below.
    return c.Run ? c.Run(parsed) : RunPicture(c, parsed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: %s failed\n", program.c_str(), c.Name.c_str());
  }
  return 1;
}

}  // namespace

// Fills `parsed` with defaults first and then overwrites them in argument order, so a repeated
// option keeps its last value. On failure `parsed` may be partly filled. The number of positional
// arguments is not compared here; RunCommand does that.
bool ParseCliArgs(const TCliCommand& c, const std::vector<std::string>& args, TCliArgs& parsed,
                  std::string& problem) {
  for (const TCliOption& o : c.Options) {
    if (o.Type == TCliOption::Text)
      parsed.Values[o.Name] = o.DefaultText;
    else if (o.Type == TCliOption::Flag)
      parsed.Values[o.Name] = std::string(o.Default != 0 ? "1" : "0");
    else
      parsed.Values[o.Name] = Number(o.Default);
  }
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything shorter than three characters or without a leading "--" is positional, so "-" and
    // "-5" are arguments. The first "--" ends the options and is dropped; a second one is kept as
    // an argument.
    if (optionsEnded || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--" && !optionsEnded) {
        optionsEnded = true;
        continue;
      }
      parsed.Positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    const size_t equals = name.find('=');
    const bool inlineValue = equals != std::string::npos;
    // Only the first "=" splits, so "--text=a=b" gives the value "a=b". The value must be copied
    // before the name is cut short.
    if (inlineValue) value = name.substr(equals + 1), name.resize(equals);
    auto o =
        std::find_if(c.Options.begin(), c.Options.end(), [&](const TCliOption& x) { return x.Name == name; });
    if (o == c.Options.end()) {
      problem = "unknown option --" + name;
      return false;
    }
    // A flag does not take the next argument as its value: in "--flag 0" the "0" becomes
    // positional, while "--flag=0" switches it off.
    if (o->Type == TCliOption::Flag) {
      if (inlineValue && value != "0" && value != "1") {
        problem = "--" + name + " takes no value (or =0, =1)";
        return false;
      }
      parsed.Values[name] = inlineValue ? value : "1";
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        problem = "--" + name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, which lets "--shift -5" work. Advancing
      // i keeps it from being read again as an argument.
      value = args[++i];
    }
    problem = CheckValue(*o, value);
    if (!problem.empty()) return false;
    parsed.Values[name] = value;
  }
  return true;
}

// Collected lines are joined by line feeds with none at the end; the stream form ends each line
// with one.
void TCliArgs::Error(const std::string& line) const {
  if (Errors)
    *Errors += (Errors->empty() ? "" : "\n") + line;
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

void TCliArgs::Print(const std::string& line) const {
  if (Output)
    *Output += (Output->empty() ? "" : "\n") + line;
  else
    std::printf("%s\n", line.c_str());
}

int TCliArgs::Int(const std::string& name) const {
  auto it = Values.find(name);
  return it == Values.end() ? 0 : int(std::strtoll(it->second.c_str(), nullptr, 10));
}

double TCliArgs::Real(const std::string& name) const {
  auto it = Values.find(name);
  return it == Values.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

// A missing or empty value counts as off, and text other than "0" as on.
bool TCliArgs::Flag(const std::string& name) const {
  auto it = Values.find(name);
  return it != Values.end() && it->second != "0" && !it->second.empty();
}

// The shared empty string gives a missing option something to refer to after the call returns.
// Otherwise the reference points into Values and lasts only as long as that entry.
const std::string& TCliArgs::Text(const std::string& name) const {
  static const std::string empty;
  auto it = Values.find(name);
  return it == Values.end() ? empty : it->second;
}

// The comparison is exact, including case. The index follows the order of `choices`, so callers'
// use of the result depends on that order.
int CliChoice(const TCliArgs& args, const std::string& option, const std::vector<std::string>& choices) {
  const std::string& value = args.Text(option);
  for (size_t i = 0; i < choices.size(); ++i)
    if (value == choices[i]) return int(i);
  std::string list;
  for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
  args.Error("--" + option + " must be one of " + list + ", got \"" + value + "\"");
  return -1;
}

namespace {
std::string KebabName(const char* name) {
  std::string s;
  for (const char* p = name; *p; ++p)
    s += *p == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(*p)));
  return s;
}
}  // namespace

int CliBlendMode(const std::string& text) {
  // Both sides go through KebabName, so "Soft Light" and "soft-light" meet in the same form. Names
  // are tried before numbers.
  const std::string wanted = KebabName(text.c_str());
  for (int i = 0; i < kBlendModeCount; ++i)
    if (KebabName(BlendModeNames[i]) == wanted) return i;
  // At most two digits keep stoi from overflowing; "05" means 5, and "005" is refused.
  if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), ::isdigit)) {
    const int i = std::stoi(text);
    if (i < kBlendModeCount) return i;
  }
  return -1;
}

std::string CliBlendModeList() {
  std::string list;
  for (int i = 0; i < kBlendModeCount; ++i) list += (i ? ", " : "") + KebabName(BlendModeNames[i]);
  return list;
}

bool CliParseColor(const std::string& text, TColor& color) {
  std::string s = text;
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  if (s.size() != 6) return false;
  // Each character is checked because stoul alone would accept a sign or "0x" and stop quietly at
  // the first bad character. For "#FF8000" the shifts below give 255, 128 and 0. A refused text
  // leaves `color` unchanged.
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  const unsigned long v = std::stoul(s, nullptr, 16);
  color = RGB(int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255);
  return true;
}

std::string CliUsageLine(const std::string& program, const TCliCommand& c) { return UsageLine(program, c); }

std::string CliOptionRange(const TCliOption& o) {
  switch (o.Type) {
    case TCliOption::Flag:
      return "flag";
    case TCliOption::Text:
      return "text, default \"" + o.DefaultText + "\"";
    default:
      return (o.Min != o.Max ? Number(o.Min) + ".." + Number(o.Max) + ", " : std::string()) + "default " +
             Number(o.Default);
  }
}

TCliRegistration::TCliRegistration(TCliCommand command) { Commands().push_back(std::move(command)); }

const std::vector<TCliCommand>& CliCommands() { return Commands(); }

const TCliCommand* FindCliCommand(const std::string& name) { return FindCommand(name); }

// Leaves Run empty, which is what sends RunCommand to RunPicture; the count of 2 matches the input
// and output that it indexes.
TCliCommand PictureCommand(std::string name, std::string summary, std::vector<TCliOption> options,
                           std::function<int(const TCliArgs&, TDIB&)> apply, std::string usage) {
  TCliCommand c;
  c.Name = std::move(name);
  c.Summary = std::move(summary);
  c.Options = std::move(options);
  c.Positionals = 2;
  c.Usage = std::move(usage);
  c.Apply = std::move(apply);
  return c;
}

TCliDemoRegistration::TCliDemoRegistration(TCliDemoStep step) { DemoSteps().push_back(std::move(step)); }

const std::vector<TCliDemoStep>& CliDemoSteps() {
  // Registration order across source files is not fixed, so the table itself is sorted by name at
  // each call, which gives the steps a repeatable order.
  std::sort(DemoSteps().begin(), DemoSteps().end(), [](auto& a, auto& b) { return a.Name < b.Name; });
  return DemoSteps();
}

bool CliLoadPicture(const std::string& fileName, TDIB& picture) {
  // Fresh arguments have no Errors string, so the message goes to stderr.
  return CliLoadPicture(TCliArgs(), fileName, picture);
}

bool CliLoadPicture(const TCliArgs& args, const std::string& fileName, TDIB& picture) {
  std::string why;
  if (LoadPicture(fileName, picture, nullptr, &why)) return true;
  args.Error(OpenFailedMessage(fileName, why));
  return false;
}

int CliSavePicture(const std::string& fileName, const TDIB& picture, int quality) {
  std::string error;
  if (SavePicture(fileName, picture, quality, nullptr, &error)) return 0;
  std::fprintf(stderr, "%s\n%s\n", kSaveFailedMessage, error.c_str());
  return 1;
}

int RunCli(int argc, const char* const* argv) {
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  // With argc 0 both ends are argv itself and the list is empty; otherwise the program's name is
  // skipped.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (args.empty()) return UsageError(program, "no command given");
  const std::string command = args[0];
  args.erase(args.begin());
  // Only a lone "--version" counts. With further arguments it falls through to the table lookup,
  // as "--man" does.
  if (command == "--version" && args.empty()) {
    PrintVersion(program.c_str());
    return 0;
  }
  if (command == "--man" && args.empty()) {
    PrintManPage(program);
    return 0;
  }
  // The built-in names are tested before the table, so a registered command called "list" or
  // "help" would not be reached.
  if (command == "list") {
    if (!args.empty()) return UsageError(program, "list takes no arguments, got " + std::to_string(args.size()));
    PrintList();
    return 0;
  }
  if (command == "help" || command == "--help" || command == "-h") {
    if (args.empty()) {
      std::printf("usage: %s COMMAND [--option value]... ARGUMENTS\nCommands:\n", program.c_str());
      PrintList();
      return 0;
    }
    if (args.size() > 1)
      return UsageError(program, "help takes one command name, got " + std::to_string(args.size()) + " arguments");
    const TCliCommand* c = FindCommand(args[0]);
    if (!c) return UsageError(program, "help: unknown command \"" + args[0] + "\"");
    PrintHelp(program, *c);
    return 0;
  }
  const TCliCommand* c = FindCommand(command);
  if (!c) return UsageError(program, "unknown command \"" + command + "\"");
  return RunCommand(program, *c, args);
}
