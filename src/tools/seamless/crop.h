#pragma once
// The crop rectangle editor's rules, free of any window: the nine handles,
// which one a press grabs, how dragging a handle changes the rectangle, how
// the scroll box follows the dragged point and how large the window gets.
#include <string>

#include "common/types.h"

constexpr int kCropHandleCount = 9;
// A press within this many pixels of a handle (in both directions) grabs it.
constexpr int kCropGrabDistance = 4;

// Handle positions in image pixels: 0..3 corners (left/top, right/top,
// left/bottom, right/bottom), 4 top, 5 left, 6 right, 7 bottom, 8 centre.
// Right and bottom handles sit on the last pixel inside (right - 1, bottom - 1).
TPoint CropHandlePosition(const TRect& r, int handle);

// The handle a press at (x, y) grabs, or -1: the lowest-numbered handle in
// reach wins, so corners come before edges and edges before the centre.
int CropHandleAt(const TRect& r, int x, int y);

// The rectangle after dragging handle to the target point p in a w x h image.
// Edge handles move their edges to the target (right and bottom so that the
// handle, drawn on the last pixel inside, stays under the pointer), keep the
// rectangle at least one pixel wide and high and stay inside the image; the
// centre handle moves the whole rectangle, never out of the image.
TRect CropDrag(const TRect& r, int handle, TPoint p, int w, int h);

// The scroll position that makes target visible in a view of viewSize pixels
// at scroll position pos, with scroll positions 0..maxPos: scrolls left/up to
// the target, or so that it sits at the right/bottom border.
int ScrollToShow(int pos, int viewSize, int maxPos, int target);

// Status texts of the crop window.
std::string CropSizeText(int w, int h);    // "256 x 256"
std::string CropRectText(const TRect& r);  // "(0 / 0) - (255 / 255)", inclusive

// Window size that shows the whole image: window size + image size - view
// size in each direction, at most three quarters of the screen.
TPoint CropWindowSize(TPoint window, TPoint view, TPoint image, TPoint screen);
