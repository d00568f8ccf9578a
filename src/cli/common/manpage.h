#pragma once
// The manual page of a command-line program, written in roff from the same
// command table that `list` and `help` print, so the two never drift. The
// build runs `PROGRAM --man` to make PROGRAM.1.
#include <string>

// What the table does not say about the program; each program registers one
// from its own folder.
struct TCliManual {
  std::string Summary;      // the NAME line after the dash
  std::string Description;  // paragraphs separated by blank lines
  std::string Examples;     // one command per line, "# comment" lines allowed
  std::string SeeAlso;      // e.g. "tessly(1)"
};
struct TCliManualRegistration {
  explicit TCliManualRegistration(TCliManual manual);
};

// The page for `program` on stdout.
void PrintManPage(const std::string& program);
