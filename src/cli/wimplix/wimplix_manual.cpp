// What wimplix-cli's manual page says besides its command table.
#include "cli/common/manpage.h"

namespace {

// Handed over while the file's static objects are constructed. The strings go by position, so
// their order matters; the two example commands are one string with a line break.
const TCliManualRegistration kManual({
    "animate a picture as a waving flag without a window",
    "wimplix-cli renders the animation of Wimplix, a picture waving like a flag, and saves it as a "
    "looping animated GIF, with the settings of Wimplix's control window as options (same ranges and "
    "defaults).",
    "wimplix-cli help render\n"
    "wimplix-cli render --frames 16 --amplitude 40 flag.jpg flag.gif",
    "wimplix(1), tessly-cli(1)",
});

}  // namespace
