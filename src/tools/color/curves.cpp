/*
 * Evaluates smooth curves through vertices sorted by x, applies the rules for editing them, and
 * turns them into 256-entry lookup tables. Evaluate is the base: Table samples it for CurveTables,
 * and NearestCurve measures distances with it. It divides by the x distance between neighbouring
 * vertices, so the editing methods must keep x strictly increasing. During a drag MoveVertex lets
 * y leave 0..1, and ReleaseVertex settles it at the end.
 */
#include "tools/color/curves.h"

#include <algorithm>
#include <cmath>

double TGridCurve::Evaluate(double x) const {
  const std::vector<TCurveVertex>& v = Vertices;
  const int n = int(v.size());
  if (n == 0) return 0;
  if (n == 1 || x <= v[0].X) return v[0].Y;
  if (x >= v[size_t(n - 1)].X) return v[size_t(n - 1)].Y;
  // Since x lies strictly between the end vertices here, c stops at n - 2 at the latest and c + 1
  // is a valid index.
  int c = 0;
  while (c + 1 < n && v[size_t(c + 1)].X <= x) ++c;
  const TCurveVertex p1 = v[size_t(c)], p2 = v[size_t(c + 1)];
  const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  // Phantom points continue the segment itself beyond the curve's ends.
  const TCurveVertex p0 = c == 0 ? TCurveVertex{p1.X - dx, p1.Y - dy} : v[size_t(c - 1)];
  const TCurveVertex p3 = c + 2 == n ? TCurveVertex{p2.X + dx, p2.Y + dy} : v[size_t(c + 2)];
  const double a0 = std::atan((p1.Y - p0.Y) / (p1.X - p0.X));
  const double a1 = std::atan(dy / dx);
  const double a2 = std::atan((p3.Y - p2.Y) / (p3.X - p2.X));
  // Averaging angles rather than slopes tames steep neighbours: slopes 0 and 1 meet at tan(22.5
  // degrees), about 0.41, not 0.5. The factor dx converts the slopes to the segment's own
  // parameter t in 0..1.
  const double t0 = std::tan((a0 + a1) / 2) * dx, t1 = std::tan((a1 + a2) / 2) * dx;
  const double t = (x - p1.X) / dx;
  return p1.Y + t0 * t + (3 * (p2.Y - p1.Y) - 2 * t0 - t1) * t * t + (2 * (p1.Y - p2.Y) + t0 + t1) * t * t * t;
}

void TGridCurve::Table(uint8_t (&table)[256]) const {
  for (int i = 0; i < 256; ++i)
    table[i] = uint8_t(std::clamp(std::nearbyint(Evaluate(i / 255.0) * 255), 0.0, 255.0));
}

void TGridCurve::MoveVertex(int k, double x, double y, double gap) {
  if (k < 0 || k >= int(Vertices.size())) return;
  const double lo = k > 0 ? Vertices[size_t(k - 1)].X + gap : 0;
  const double hi = k + 1 < int(Vertices.size()) ? Vertices[size_t(k + 1)].X - gap : 1;
  Vertices[size_t(k)] = {std::max(lo, std::min(x, hi)), y};
}

int TGridCurve::InsertVertex(double x, double y) {
  auto at = std::lower_bound(Vertices.begin(), Vertices.end(), x,
                             [](const TCurveVertex& v, double value) { return v.X < value; });
  // A second vertex at the same x would make dx zero in Evaluate.
  if (at != Vertices.end() && at->X == x) return int(at - Vertices.begin());
  const auto inserted = Vertices.insert(at, {x, y});  // may move the list: begin() only afterwards
  return int(inserted - Vertices.begin());
}

bool TGridCurve::ReleaseVertex(int k) {
  if (k < 0 || k >= int(Vertices.size())) return false;
  double& y = Vertices[size_t(k)].Y;
  if (y >= 0 && y <= 1) return false;
  // End vertices are only snapped, never erased. An inner vertex released at y = 1.05 snaps to 1,
  // one at 1.2 is erased and later indices drop by one.
  const bool inner = k > 0 && k + 1 < int(Vertices.size());
  if (inner && (y < -0.1 || y > 1.1)) {
    Vertices.erase(Vertices.begin() + k);
    return true;
  }
  y = y >= 0.5 ? 1 : 0;
  return false;
}

TColorChannels CurvesChannelSelection(TColorChannels oldChannels, TColorChannels newChannels) {
  const TColorChannels gray = ChannelBit(ccGray);
  if (newChannels & gray) {
    // Grey just added replaces the colours; if it was already selected, a colour added to it drops
    // grey instead.
    if (!(oldChannels & gray)) return gray;
    if (newChannels != gray) return newChannels & ~gray;
    return newChannels;
  }
  // Switching grey off gives kColorChannels, whatever else newChannels holds.
  if (oldChannels & gray) return kColorChannels;
  if (newChannels == 0) return gray;
  return newChannels;
}

TCurveSet DefaultCurves() {
  TCurveSet c;
  const TColor colors[3] = {RGB(160, 0, 0), RGB(0, 160, 0), RGB(0, 0, 160)};
  for (int k = 1; k < 4; ++k) c[size_t(k)].Color = colors[k - 1], c[size_t(k)].Active = false;
  return c;
}

void CurveTables(const TCurveSet& curves, TColorChannels channels, uint8_t (&tables)[3][256]) {
  if (channels & ChannelBit(ccGray)) {
    // Grey takes precedence over colour bits set with it. The curves' Active flags play no part
    // here.
    curves[0].Table(tables[0]);
    std::copy(tables[0], tables[0] + 256, tables[1]);
    std::copy(tables[0], tables[0] + 256, tables[2]);
    return;
  }
  // Tables are in pixel order (blue, green, red); curves 1..3 are red,
  // green, blue.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) tables[k][i] = uint8_t(i);
  if (channels & ChannelBit(ccRed)) curves[1].Table(tables[2]);
  if (channels & ChannelBit(ccGreen)) curves[2].Table(tables[1]);
  if (channels & ChannelBit(ccBlue)) curves[3].Table(tables[0]);
}

bool FindVertex(const std::vector<TGridCurve>& curves, double x, double y, int width, int& curve, int& vertex) {
  // Width pixels span width - 1 intervals, so at width 256 the reach is 4 / 255 in both x and y.
  const double reach = 4.0 / std::max(width - 1, 1);
  for (int c = int(curves.size()) - 1; c >= 0; --c) {
    const TGridCurve& g = curves[size_t(c)];
    if (!g.Active) continue;
    for (size_t k = 0; k < g.Vertices.size(); ++k)
      if (std::abs(x - g.Vertices[k].X) <= reach && std::abs(y - g.Vertices[k].Y) <= reach) {
        curve = c, vertex = int(k);
        return true;
      }
  }
  return false;
}

int NearestCurve(const std::vector<TGridCurve>& curves, double x, double y, int width) {
  double best = 100;
  int nearest = -1;
  const double step = 1.0 / std::max(width, 1);
  for (size_t c = 0; c < curves.size(); ++c) {
    const TGridCurve& g = curves[c];
    if (!g.Active) continue;
    // The vertical distance is an upper bound for the true one, which limits the search: with d =
    // 0.1 and width 200 it samples x - 0.1 to x + 0.1 in steps of 0.005.
    const double d = std::abs(g.Evaluate(x) - y);
    if (d < best) best = d, nearest = int(c);
    // Only points within the best distance so far can come closer.
    const double span = std::min(d, best);
    for (double u = x - span; u <= x + span; u += step) {
      const double e = std::hypot(u - x, g.Evaluate(u) - y);
      if (e < best) best = e, nearest = int(c);
    }
  }
  return nearest;
}
