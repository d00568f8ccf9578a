/*
 * Turns recipe text into steps bound to commands, and runs those steps on one picture. LoadRecipe
 * hands a file's text to ParseRecipe, which builds the steps from JSON and has CheckRecipeStep
 * bind them to their commands; ApplyRecipe refuses a step that was not bound. JSON values become
 * command-line text on the way in, so the command line's own parser judges them, and RecipeJson
 * uses the option types to turn that text back into JSON. Problems reach the caller as a message
 * in its error string, led by the step's number where a step is to blame.
 */
#include "cli/common/recipe.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/file_access.h"
#include "image/dib.h"

const char* const kRecipeCancelled = "Cancelled";

namespace {

using nlohmann::json;

// An empty tool leaves the parentheses out: (2, "") gives "step 2" and (2, "blur") gives "step 2
// (blur)".
std::string StepName(int number, const std::string& tool) {
  return "step " + std::to_string(number) + (tool.empty() ? "" : " (" + tool + ")");
}

// Each line of a tool's messages, led by the step. The command line's own
// "tessly-cli: " lead is dropped: the step says where the message comes from.
std::string StepMessage(int number, const std::string& tool, const std::string& text) {
  static const std::string kLead = "tessly-cli: ";
  std::string out;
  size_t start = 0;
  // After the last line start is text.size() + 1, which ends the loop. A text ending in a newline
  // yields one more, empty line, which is dropped below.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.compare(0, kLead.size(), kLead) == 0) line.erase(0, kLead.size());
    // The newline goes in front of each line but the first, so the result does not end in one and
    // callers can join messages themselves.
    if (!line.empty()) out += (out.empty() ? "" : "\n") + StepName(number, tool) + ": " + line;
    start = end + 1;
  }
  return out;
}

// A JSON value as the command line's text: integers in digits, other
// numbers in their shortest exact form, true/false as 1/0.
bool ValueText(const json& value, const TCliOption* option, std::string& text) {
  switch (value.type()) {
    case json::value_t::string:
      text = value.get<std::string>();
      return true;
    case json::value_t::boolean:
      text = value.get<bool>() ? "1" : "0";
      return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      text = value.dump();
      return true;
    case json::value_t::number_float: {
      const double v = value.get<double>();
      // 2048.0 is the integer 2048 to an integer option.
      if (option && option->Type == TCliOption::Int && std::isfinite(v) && v == std::floor(v) &&
          std::fabs(v) < 1e15) {
        // Below 1e15 a double holds integers exactly, and the digits with a sign fit the buffer.
        // 2048.5 does not come here: it stays "2048.5" for the parser to judge.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
        text = buffer;
      } else {
        text = value.dump();
      }
      return true;
    }
    // null, arrays and objects have no command-line text; ReadStep words the message.
    default:
      return false;
  }
}

// Null for an unknown tool or option. ValueText then writes a number as it stands, and RecipeJson
// writes the value as a quoted text.
const TCliOption* FindOption(const TCliCommand* c, const std::string& name) {
  if (!c) return nullptr;
  for (const TCliOption& o : c->Options)
    if (o.Name == name) return &o;
  return nullptr;
}

// Checks the JSON's shape alone. An unknown tool or option passes here and is left to
// CheckRecipeStep, which ParseRecipe calls next.
bool ReadStep(const json& item, int number, TRecipeStep& step, std::string& error) {
  if (!item.is_object()) {
    error = StepName(number, "") + ": expected {\"tool\": NAME, \"options\": {...}}";
    return false;
  }
  // A misspelt key such as "option" would otherwise be passed over, and the step would run without
  // its options.
  for (auto it = item.begin(); it != item.end(); ++it)
    if (it.key() != "tool" && it.key() != "options") {
      error = StepName(number, "") + ": unknown key \"" + it.key() + "\" (a step has \"tool\" and \"options\")";
      return false;
    }
  const auto tool = item.find("tool");
  if (tool == item.end() || !tool->is_string() || tool->get<std::string>().empty()) {
    error = StepName(number, "") + ": \"tool\" must name a tool, e.g. \"blur\"";
    return false;
  }
  step.Tool = tool->get<std::string>();
  const TCliCommand* command = FindCliCommand(step.Tool);
  const auto options = item.find("options");
  if (options == item.end()) return true;
  if (!options->is_object()) {
    error = StepName(number, step.Tool) + ": \"options\" must be an object of option names and values";
    return false;
  }
  for (auto it = options->begin(); it != options->end(); ++it) {
    std::string text;
    if (!ValueText(it.value(), FindOption(command, it.key()), text)) {
      error = StepName(number, step.Tool) + ": option \"" + it.key() + "\" must be a number, a text or true/false";
      return false;
    }
    step.Options.emplace_back(it.key(), text);
  }
  return true;
}

// Strips nlohmann's "[json.exception.parse_error.101] " lead.
std::string JsonMessage(const std::exception& e) {
  std::string text = e.what();
  if (!text.empty() && text[0] == '[') {
    // The + 2 takes the bracket and the space along; a text without "] " stays whole.
    const size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

bool CheckRecipeStep(TRecipeStep& step, int number, std::string& error) {
  // Cleared first and set again only after the last check, so a step that fails stays unbound and
  // ApplyRecipe will not run it.
  step.Command = nullptr;
  const TCliCommand* c = FindCliCommand(step.Tool);
  if (!c) {
    error = StepName(number, "") + ": unknown tool \"" + step.Tool + "\" (tessly-cli list shows the tools)";
    return false;
  }
  // Apply is what ApplyRecipe calls on the picture in memory; a command without it has nothing to
  // run there.
  if (!c->Apply) {
    error = StepName(number, step.Tool) +
            ": this command does not turn one picture into another, so it cannot be a recipe step";
    return false;
  }
  std::vector<std::string> args;
  for (const auto& [name, value] : step.Options) {
    // An "=" in the name would shift the border between name and value: "a=b" with value 1 would
    // become --a=b=1.
    if (name.empty() || name.compare(0, 2, "--") == 0 || name.find('=') != std::string::npos) {
      error = StepName(number, step.Tool) + ": \"" + name + "\" is not an option name (names go without \"--\")";
      return false;
    }
    // Name and value travel as one argument, so a value that is empty, holds spaces or begins with
    // dashes stays with its name.
    args.push_back("--" + name + "=" + value);
  }
  TCliArgs parsed;
  std::string problem;
  if (!ParseCliArgs(*c, args, parsed, problem)) {
    error = StepName(number, step.Tool) + ": " + problem;
    return false;
  }
  step.Command = c;
  step.Args = std::move(parsed);
  return true;
}

bool ParseRecipe(const std::string& text, TRecipe& recipe, std::string& error) {
  // On failure the recipe keeps the steps read before the bad one, so callers must go by the
  // return value.
  recipe = TRecipe();
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    error = "not a recipe: " + JsonMessage(e);
    return false;
  }
  const auto steps = root.is_object() ? root.find("steps") : root.end();
  // The order of the tests matters: steps is dereferenced only once it is known to point at an
  // entry. An empty array passes and gives a recipe that leaves the picture as it is.
  if (!root.is_object() || steps == root.end() || !steps->is_array()) {
    error = "not a recipe: expected {\"steps\": [...]}";
    return false;
  }
  int number = 0;
  for (const json& item : *steps) {
    TRecipeStep step;
    ++number;
    if (!ReadStep(item, number, step, error) || !CheckRecipeStep(step, number, error)) return false;
    recipe.Steps.push_back(std::move(step));
  }
  return true;
}

bool LoadRecipe(const std::string& fileName, TRecipe& recipe, std::string& error) {
  std::string text, why;
  // A recipe is a few lines; a megabyte is already no recipe.
  if (!ReadRegularFile(fileName, text, why, uint64_t(1) << 20)) {
    error = fileName + " could not be opened.\n" + why;
    return false;
  }
  if (!ParseRecipe(text, recipe, why)) {
    error = fileName + ": " + why;
    return false;
  }
  return true;
}

std::string RecipeJson(const TRecipe& recipe) {
  // Written by hand so the options keep their order and the file reads like
  // the examples: one step a line.
  std::string out = "{\"steps\": [";
  for (size_t i = 0; i < recipe.Steps.size(); ++i) {
    const TRecipeStep& s = recipe.Steps[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"tool\": " + json(s.Tool).dump() + ", \"options\": {";
    // Looked up by name rather than taken from s.Command, so a recipe whose steps were not checked
    // can be written too.
    const TCliCommand* c = FindCliCommand(s.Tool);
    for (size_t k = 0; k < s.Options.size(); ++k) {
      const auto& [name, value] = s.Options[k];
      const TCliOption* o = FindOption(c, name);
      // A number's text goes in bare, as in "width": 2048; other values are quoted and escaped. A
      // true that was read as 1 comes out as "1" unless its option is numeric, and ValueText reads
      // that back as the same text.
      const bool number = o && (o->Type == TCliOption::Int || o->Type == TCliOption::Real);
      out += (k ? ", " : "") + json(name).dump() + ": " + (number ? value : json(value).dump());
    }
    out += "}}";
  }
  out += recipe.Steps.empty() ? "]}\n" : "\n]}\n";
  return out;
}

bool SaveRecipe(const std::string& fileName, const TRecipe& recipe, std::string& error) {
  return WriteFileAtomically(fileName, RecipeJson(recipe), error);
}

int ApplyRecipe(const TRecipe& recipe, TDIB& picture, std::string& error, std::string* output,
                const std::atomic<bool>* cancel) {
  int number = 0;
  for (const TRecipeStep& step : recipe.Steps) {
    ++number;
    // Looked at before each step, so a step under way runs to its end.
    if (cancel && cancel->load()) {
      error = kRecipeCancelled;
      return 1;
    }
    if (!step.Command || !step.Command->Apply) {
      error = StepName(number, step.Tool) + ": the step was not checked";
      return 2;
    }
    // A copy, because Errors and Output point at strings of this round; the const recipe stays
    // unchanged and can be applied again.
    TCliArgs args = step.Args;
    std::string errors, printed;
    args.Errors = &errors;
    args.Output = &printed;
    int code;
    try {
      // Works on the caller's picture directly: when a later step fails, the changes of the
      // earlier ones remain in it.
      code = step.Command->Apply(args, picture);
    } catch (const std::exception& e) {
      errors += (errors.empty() ? "" : "\n") + std::string(e.what());
      code = 1;
    }
    // Comes before the test of the code, so what a failing step printed is handed on as well.
    if (output && !printed.empty()) *output += (output->empty() ? "" : "\n") + StepMessage(number, step.Tool, printed);
    if (code != 0) {
      error = StepMessage(number, step.Tool, errors.empty() ? "failed" : errors);
      return code;
    }
    // Notes of a step that worked (e.g. "already has maximum contrast").
    if (output && !errors.empty()) *output += (output->empty() ? "" : "\n") + StepMessage(number, step.Tool, errors);
  }
  return 0;
}
