/*
 * Writes the manual page as roff to standard output, built from the registered command table and
 * one registered manual text. PrintManPage emits the sections in order and calls Command for each
 * table entry. Plain text passes through Roff, which escapes it and ends it with a line feed,
 * while font changes and requests are written directly. Many requests rely on that line feed to
 * close their line.
 */
#include "cli/common/manpage.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "cli/common/command.h"
#include "common/version.h"

namespace {

// There is one manual for the program; each registration replaces the whole of it, so the last one
// counts.
TCliManual& Manual() {
  static TCliManual manual;
  return manual;
}

// Text as roff shows it literally: backslashes escaped and hyphens kept as
// hyphens (so options can be copied from the page).
std::string Escape(const std::string& text) {
  std::string out;
  // A single pass over the source keeps the backslashes it adds from being escaped again: "a-b"
  // becomes "a\-b".
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// Escaped lines, none of them taken for a request, each ending in a line feed.
std::string Roff(const std::string& text) {
  std::string out;
  std::istringstream lines(Escape(text));
  for (std::string line; std::getline(lines, line);) {
    // A leading point or apostrophe would make the line a request and its text would vanish; "\&"
    // prints nothing and moves it off the first column.
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
    out += line + "\n";
  }
  return out;
}

void Put(const std::string& s) { std::fputs(s.c_str(), stdout); }

void Paragraphs(const std::string& text) {
  std::istringstream lines(text);
  // An empty line starts a new paragraph; the others are filled together by the formatter.
  for (std::string line; std::getline(lines, line);) Put(line.empty() ? ".PP\n" : Roff(line));
}

void Command(const std::string& program, const TCliCommand& c) {
  Put(".SS " + Roff(c.Name));
  Put(".B " + Roff(CliUsageLine(program, c)));
  Put(".br\n" + Roff(c.Summary));
  for (const TCliOption& o : c.Options) {
    // Only the name is escaped, since Roff over the whole head would turn the font changes into
    // visible text. An integer option "band" shows as "--band N".
    std::string head = "\\fB\\-\\-" + Escape(o.Name) + "\\fR";
    if (o.Type != TCliOption::Flag)
      head += " \\fI" + std::string(o.Type == TCliOption::Text ? "text" : "N") + "\\fR";
    // .TP takes the next line as the tag and what follows as its indented body, so the head must
    // stay on one line.
    Put(".TP\n" + head + "\n" + Roff(o.Help + " (" + CliOptionRange(o) + ")"));
  }
}

}  // namespace

TCliManualRegistration::TCliManualRegistration(TCliManual manual) { Manual() = std::move(manual); }

void PrintManPage(const std::string& program) {
  std::string upper = program;
  // The unsigned char parameter matters: toupper is undefined for negative char values.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const TCliManual& m = Manual();
  Put(".TH " + upper + " 1 \"\" \"" + program + " " + kTesslyVersion + "\" \"User Commands\"\n");
  Put(".SH NAME\n" + Roff(program + " - " + m.Summary));
  Put(".SH SYNOPSIS\n.B " + Roff(program) +
      ".I COMMAND\n[\\fB\\-\\-option\\fR \\fIvalue\\fR]... \\fIARGUMENTS\\fR\n");
  Put(".br\n.B " + Roff(program + " list") + ".br\n.B " + Roff(program + " help") + ".I COMMAND\n");
  Put(".br\n.B " + Roff(program) + ".BR \\-\\-help \" | \" \\-\\-version\n");
  Put(".SH DESCRIPTION\n");
  Paragraphs(m.Description);
  Put(".PP\nOptions may also be written \\fB\\-\\-option=value\\fR; \\fB\\-\\-\\fR ends the options.\n");
  Put(".SH COMMANDS\n.SS list\nLists the commands.\n.SS help\n.B " + Roff(program + " help COMMAND") +
      ".br\nShows the options of a command, their ranges and defaults.\n");
  std::vector<const TCliCommand*> sorted;
  for (const TCliCommand& c : CliCommands()) sorted.push_back(&c);
  // Sorted through pointers, because CliCommands gives the table as const and in registration
  // order.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Name < b->Name; });
  for (const TCliCommand* c : sorted) Command(program, *c);
  Put(".SH EXIT STATUS\n.TP\n0\ndone\n.TP\n1\nfailed; the reason is on standard error\n.TP\n2\n"
      "usage error: unknown command or option, a value out of range, wrong number of arguments\n");
  if (!m.Examples.empty()) {
    // Filling is switched off so that the examples keep their line breaks, and must be switched on
    // again for the section after them.
    Put(".SH EXAMPLES\n.nf\n");
    Put(Roff(m.Examples));
    Put(".fi\n");
  }
  if (!m.SeeAlso.empty()) Put(".SH SEE ALSO\n" + Roff(m.SeeAlso));
}
