// The command-line programs: each is its command table (the commands its
// files register) run on the arguments.
#include "cli/common/command.h"

int main(int argc, char** argv) { return RunCli(argc, argv); }
