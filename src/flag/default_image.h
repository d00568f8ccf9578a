#pragma once
#include "image/dib.h"

// Wimplix's built-in picture, shown until the user opens one: a 150 x 100
// flag of a few flat colours, drawn here so the program needs no file.
TDIB DefaultFlagImage();
