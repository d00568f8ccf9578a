#pragma once
// How Wimplix's flag window snaps to its control window when moved.
#include "common/types.h"

constexpr int kFlagSnapDistance = 8;  // a difference below this snaps

// The flag window's new top-left corner. Rectangles are window frames,
// right and bottom exclusive.
TPoint SnapFlagWindow(const TRect& flag, const TRect& control);
