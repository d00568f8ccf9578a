#pragma once
// The seam test: how visibly a picture's opposite edges meet when it is
// tiled. Only the two rows or columns on each side of a seam are read, so a
// measurement costs a few thousand pixel reads even on large pictures.
#include <string>

#include "common/types.h"
#include "image/dib.h"

// The discontinuity of one line across a seam: p, q the last two pixels
// before it, r, s the first two after it (colour values). Per channel,
// before = 8 |2q - p - r| / (|p - q| + 2) and after = 8 |2r - q - s| /
// (|r - s| + 2), truncating; the result is the largest before plus the
// largest after, 0..4080.
int SeamJump(TColor p, TColor q, TColor r, TColor s);

enum class TSeamDirection {
  Horizontal,  // the seam between the right and the left edge
  Vertical     // the seam between the bottom and the top edge
};

// Percent 0..100: trunc(100 e^(-average / 100)) with the average SeamJump
// over the seam's lines (integer division). A picture 2 pixels or less
// across the seam, or an empty one, scores 0.
int SeamScore(const TDIB& image, TSeamDirection direction);

// Both scores are at least this for a seamless picture.
constexpr int kSeamlessThreshold = 35;

struct TSeamScores {
  int Horizontal = 0, Vertical = 0;
};

// Measures both directions (horizontal first) into scores; true when both
// reach kSeamlessThreshold.
bool IsSeamless(const TDIB& image, TSeamScores& scores);

// The HTML attribute of a colour: bgcolor="#RRGGBB" (upper-case hex).
std::string HtmlColorAttribute(TColor color);
