#pragma once
// A slider of a tool window, declared once for the window and for its
// tessly-cli command: command-line option name, caption template ("<pos>"
// stands for the position), hint, range, step and default.
struct TSliderSpec {
  const char* Option;
  const char* Caption;
  const char* Hint;
  int Min, Max, Step, Default;
};
