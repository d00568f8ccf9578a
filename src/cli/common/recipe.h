#pragma once
// Recipes: steps that turn a picture into another, each a tool of the
// command table with its options exactly as the command line names them,
// kept as JSON:
//
//   {"steps": [{"tool": "seam-cut", "options": {"band": 10}},
//              {"tool": "resize", "options": {"width": 2048, "type": "wrap-around"}}]}
//
// Option values are numbers, texts or true/false and are read as the
// command line reads them ("band": 10 is --band 10, true is 1), so every tool
// whose command turns INPUT into OUTPUT is a step without further code.
// Steps run in memory, one after the other, on the same picture.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "cli/common/command.h"

class TDIB;

struct TRecipeStep {
  std::string Tool;
  // Option names without "--" and their values as the command line takes
  // them, in the order given.
  std::vector<std::pair<std::string, std::string>> Options;
  // Filled when the step is checked: its command and its parsed arguments.
  const TCliCommand* Command = nullptr;
  TCliArgs Args;
};

struct TRecipe {
  std::vector<TRecipeStep> Steps;
};

// Checks step `number` (1-based, for messages) against the command table and
// fills its command and arguments; false with a message that names the step
// ("step 2 (resize): --width must lie in 0..16384, got 99999").
bool CheckRecipeStep(TRecipeStep& step, int number, std::string& error);

// Reads and checks a recipe from JSON text; false with the problem in error
// (the JSON's line and column, or the step's number and tool).
bool ParseRecipe(const std::string& json, TRecipe& recipe, std::string& error);
// Reads a recipe file; messages start with the file's name.
bool LoadRecipe(const std::string& fileName, TRecipe& recipe, std::string& error);

// The recipe as JSON text (values that are numbers written as numbers).
std::string RecipeJson(const TRecipe& recipe);
// Writes the recipe file whole or not at all.
bool SaveRecipe(const std::string& fileName, const TRecipe& recipe, std::string& error);

// Applies the checked recipe's steps to the picture in memory. Returns 0, or
// the failing step's exit code (1 failed, 2 an option value the tool cannot
// use) with its messages in error, each line starting "step N (tool): ".
// Lines the tools print (e.g. add-image's positions) are added to *output
// when given. Stops between steps with 1 ("Cancelled") once *cancel is set.
int ApplyRecipe(const TRecipe& recipe, TDIB& picture, std::string& error, std::string* output = nullptr,
                const std::atomic<bool>* cancel = nullptr);

// The text the window shows and the CLI writes for a cancelled file.
extern const char* const kRecipeCancelled;
