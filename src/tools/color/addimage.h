#pragma once
// Add image: up to 20 colour-keyed copies of a second picture scattered over
// the picture with wrap-around, so a seamless texture stays seamless.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/types.h"
#include "image/dib.h"

constexpr int kAddCopies = 20;

// Which side of overlapping copies stays visible: the list is drawn in the
// order the sort gives, later copies covering earlier ones.
enum class TAddSort { None, Up, Down, Left, Right };

struct TAddImageParams {
  int Number = 1;       // copies drawn, 0..kAddCopies
  TColor KeyColor = 0;  // the "Transparency" colour
  int Tolerance = 20;   // percent 0..100
  int Fuzziness = 20;   // percent 0..100
  TAddSort Sort = TAddSort::Up;
  // Top-left corner of each copy before the common offset.
  std::array<TPoint, kAddCopies> Positions{};
  TPoint Offset;  // added to every copy's position
};

// Percent to a colour-distance threshold 0..768: percent * 768 / 100.
constexpr int KeyThreshold(int percent) { return percent * 768 / 100; }

// One drawing of a copy: its top-left corner (may lie left of or above the
// picture) and the copy's index.
struct TAddPlacement {
  int X = 0, Y = 0, Copy = 0;
  bool operator==(const TAddPlacement&) const = default;
};

// Draws add onto the 24-bit target at (x, y), keyed on key with the
// thresholds t and f (0..768). Only add's top-left min(add, target) part is
// used. Per pixel, with d = |blue - key blue| + |green - key green| + |red -
// key red|: d >= t + f copies the add pixel, d < t keeps the target, and in
// between each channel becomes ((t + f - d) target) / f + (add (d - t)) / f,
// both divisions truncating. add must be 24 bits.
void DrawColorKeyed(TDIB& target, const TDIB& add, int x, int y, TColor key, int t, int f);

// The placements of the first p.Number copies on a width x height torus,
// four per copy ((bx, by), (bx - width, by), (bx, by - height),
// (bx - width, by - height) with bx, by the wrapped corner), ordered by
// p.Sort: Up y ascending, Down y descending, Left x ascending, Right x
// descending, ties by the other coordinate ascending; None keeps copy order.
std::vector<TAddPlacement> AddPlacements(const TAddImageParams& p, int width, int height);

// result := source with the copies drawn (a copy of source when add is
// empty). The placements drawn are stored in placements when given.
// Progress after every placement.
void ComputeAddImage(const TDIB& source, const TDIB& add, const TAddImageParams& p, TDIB& result,
                     std::vector<TAddPlacement>* placements = nullptr, const ProgressFn& progress = {});

// New random corners in 0..width-1 x 0..height-1 for copies 1..19; copy 0
// keeps its place.
void RandomizeAddPositions(TAddImageParams& p, int width, int height, std::mt19937& random);

// The copy under (px, py): the last placement (the topmost) whose add-sized
// rectangle holds the point; -1 for none.
int AddCopyAt(const std::vector<TAddPlacement>& placements, int addWidth, int addHeight, int px, int py);

// Positions as text, "x,y x,y ...", and back. Parsing accepts spaces,
// semicolons or both between pairs and fails (false, p unchanged) on
// anything else or more than kAddCopies pairs; it fills copies 0.. in order.
std::string FormatAddPositions(const TAddImageParams& p, int count = kAddCopies);
bool ParseAddPositions(const std::string& text, TAddImageParams& p, int* count = nullptr);
