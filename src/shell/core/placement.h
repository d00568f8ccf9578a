#pragma once
// Where windows go: fitting a stored placement into the work area, and
// finding a spot where a window covers none of the windows already shown.
// Rectangles are outer window frames, right and bottom exclusive.
#include <vector>

#include "common/types.h"

// The frame made to fit the work area: no larger than the area (a side that
// is too long is cut to the area's), then moved inside it as
// KeepInWorkArea does, so the title bar is always reachable.
TRect FitIntoWorkArea(const TRect& frame, const TRect& workArea);

// The top-left corner nearest to wanted's at which a window of wanted's
// size lies inside the work area and overlaps none of taken. Candidates
// line the window up with the work area's and the taken windows' edges;
// when no spot is free, wanted moved into the work area.
TPoint FreeSpot(const TRect& wanted, const std::vector<TRect>& taken, const TRect& workArea);
