#pragma once
// The built-in sample picture: a stone-like texture made from value noise
// on a lattice that wraps, so the picture tiles without seams.
#include "image/dib.h"

// size x size pixels, 24 bits; the same picture on every call.
TDIB SamplePicture(int size = 256);
