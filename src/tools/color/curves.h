#pragma once
// Curves: smooth curves through a few vertices, mapping channel values
// 0..1 to 0..1, and the editing rules of the curve editor. The editor
// control (TCurveGrid) keeps a list of these curves and calls the rules
// below with coordinates already scaled to 0..1.
#include <array>
#include <cstdint>
#include <vector>

#include "common/channels.h"
#include "common/types.h"

struct TCurveVertex {
  double X = 0, Y = 0;
  bool operator==(const TCurveVertex&) const = default;
};

// Vertices strictly increasing in x. A new curve runs from (0, 0) to
// (1, 1), black, active.
struct TGridCurve {
  std::vector<TCurveVertex> Vertices{{0, 0}, {1, 1}};
  TColor Color = 0;
  bool Active = true;

  // The curve at x: constant beyond the end vertices, between them cubic
  // Hermite segments whose tangents bisect the directions of the
  // neighbouring segments. Not clamped: it may leave 0..1 between vertices.
  double Evaluate(double x) const;
  // round(Evaluate(i / 255) * 255), ties to even, clamped to 0..255.
  void Table(uint8_t (&table)[256]) const;

  // Moves vertex k to (x, y), x kept gap inside its neighbours (0 and 1 for
  // a missing one); y as given.
  void MoveVertex(int k, double x, double y, double gap);
  // Inserts (x, y) at its place in x order and returns its index; with a
  // vertex at exactly x nothing is inserted and that vertex's index is
  // returned.
  int InsertVertex(double x, double y);
  // The end of a drag of vertex k: y outside 0..1 removes an inner vertex
  // beyond -0.1 or 1.1 (returns true) and otherwise snaps to 0 or 1.
  bool ReleaseVertex(int k);
};

// The curves page's selection rule: grey and the colour channels are never
// selected together and the selection is never empty.
TColorChannels CurvesChannelSelection(TColorChannels oldChannels, TColorChannels newChannels);

// The curves of the recolor tool: 0 grey, 1 red, 2 green, 3 blue.
using TCurveSet = std::array<TGridCurve, 4>;
// The recolor tool's four curves as made with its window: grey black and
// active, red, green and blue in dark shades and inactive.
TCurveSet DefaultCurves();

// The lookup tables (blue, green, red) of the selected curves: with grey
// selected all three take curve 0, otherwise each selected colour channel
// takes its curve and the others stay the identity.
void CurveTables(const TCurveSet& curves, TColorChannels channels, uint8_t (&tables)[3][256]);

// Hit-testing and choosing a curve in the editor, in 0..1 coordinates of a
// grid width pixels wide. FindVertex: the last active curve first, the
// first vertex within 4 pixels; false when none. NearestCurve: the active
// curve closest to (x, y), or -1 when none is active.
bool FindVertex(const std::vector<TGridCurve>& curves, double x, double y, int width, int& curve, int& vertex);
int NearestCurve(const std::vector<TGridCurve>& curves, double x, double y, int width);
