#pragma once
// The switches every program of the package answers before it does anything
// else (no window, no display needed): --help, -h and --version.

// Prints `help` for --help or -h, the version (PrintVersion) for --version.
// Returns the exit code (0) when one of them was given before any "--",
// -1 when the program should go on.
int AnswerInfoSwitches(int argc, const char* const* argv, const char* program, const char* help);

// "PROGRAM VERSION" and the data folder in use ("data: FOLDER"), on stdout.
void PrintVersion(const char* program);
