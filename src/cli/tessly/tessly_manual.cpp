// What tessly-cli's manual page says besides its command table.
#include "cli/common/manpage.h"

namespace {

// Four strings, separated by the commas. Neighbouring literals are joined with nothing in between,
// so each piece has to bring its own space or line break at the end. A lost comma would merge two
// of the strings and move the later ones up by one place.
const TCliManualRegistration kManual({
    "run Tessly's texture tools on picture files",
    "tessly-cli runs the tools of Tessly, the editor for seamless, tileable textures, without a window: "
    "for batch work, scripts and tests. Each command reads a picture, applies one tool with the same "
    "options, ranges and defaults as the tool's window, and writes the result.\n"
    "\n"
    "Pictures are read from BMP, DIB, JPEG, GIF (first frame), PNG, TIFF and Photoshop files and become "
    "24 bits; they are written as BMP, JPEG or PNG by the output name's extension (any other name gets "
    ".bmp appended). A file is replaced only once the new one is complete.\n"
    "\n"
    "Commands that make a random choice take --seed N, so that a run can be repeated.",
    "tessly-cli list\n"
    "tessly-cli help fade\n"
    "tessly-cli convert photo.jpg photo.png\n"
    "tessly-cli fade stones.jpg stones-tile.png\n"
    "tessly-cli demo /tmp/demo",
    "tessly(1), wimplix(1), wimplix-cli(1)",
});

}  // namespace
