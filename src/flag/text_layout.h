#pragma once
// Placement of Wimplix's text overlay: the lines form a block that is
// rotated as a whole about its origin, and the shadow is a box-blurred copy
// of the text subtracted from the picture. Pure arithmetic; the drawing of
// glyphs is the window side's.
#include "common/types.h"
#include "image/dib.h"

enum TTextAlignH { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
enum TTextAlignV { kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2 };

// Nearest integer, ties to even.
int NearestInt(double v);

// Origin of the text block of maxW x totalH (unrotated) for a target of
// tw x th, rotated by angle degrees counter-clockwise.
TPoint TextBlockOrigin(int alignH, int alignV, int tw, int th, int maxW, int totalH, int angle);

// Origin of one line: yy = the heights of the lines before it, w = its
// width; dx follows the horizontal alignment inside the block of maxW.
TPoint TextLineOrigin(TPoint blockOrigin, int alignH, int maxW, int w, int yy, int angle);

// Shadow offset and blur radius in pixels for a depth of 0..100 percent.
inline int ShadowOffset(int depth, int tw) { return depth * tw / 2500; }

// Every channel becomes the truncated mean over the (2r+1)^2 square centred
// on the pixel, counting only pixels inside the image. 24-bit images.
void BoxBlur(TDIB& image, int radius);

// Each channel of target becomes max(0, target - shadow); same size, 24 bits.
void SubtractShadow(TDIB& target, const TDIB& shadow);
