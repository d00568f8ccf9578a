#pragma once
// The pixel side of the tiled image view (TWallPaper): offsets, zoom, the
// ruler layout and the rendering of tiles, rulers and border lines into a
// 32-bit pixel plane. No Qt here, so every rule is testable without a display.
//
// Display pixels are 32-bit words 0xAARRGGBB (in memory blue, green, red,
// alpha), the layout of a 32-bit DIB row and of QImage::Format_RGB32.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/dib.h"

struct TPixelPlane {
  uint32_t* Bits = nullptr;
  int Width = 0, Height = 0;
  ptrdiff_t Stride = 0;  // in pixels, from one row to the next one down
  uint32_t* Row(int y) const { return Bits + y * Stride; }
};

struct TConstPixelPlane {
  const uint32_t* Bits = nullptr;
  int Width = 0, Height = 0;
  ptrdiff_t Stride = 0;
  const uint32_t* Row(int y) const { return Bits + y * Stride; }
  bool Empty() const { return Width <= 0 || Height <= 0 || !Bits; }
};

constexpr uint32_t kDisplayBlack = 0xFF000000u;
constexpr uint32_t kDisplayWhite = 0xFFFFFFFFu;
// Display pixel of a colour value 0x00BBGGRR.
constexpr uint32_t DisplayPixel(TColor c) {
  return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
         uint32_t(GetBValue(c));
}

// Rulers are this many pixels thick; the picture area starts after them.
constexpr int kRulerSize = 15;
constexpr int kMinZoom = 1, kMaxZoom = 2000;
// Zoom steps of the View menu, in percent; index 4 is 100 %.
constexpr int kZoomSteps[13] = {10, 25, 50, 75, 100, 150, 200, 300, 400, 500, 600, 800, 1000};
constexpr int kZoomStepCount = 13;
constexpr int kZoom100Index = 4;

// Values <= 0 become kMinZoom, values above kMaxZoom become kMaxZoom.
int ClampZoom(int zoom);
// size * zoom div 100, at least 1 for a non-empty size (a tile never
// vanishes, however far the view zooms out).
int ZoomedSize(int size, int zoom);
// Distance from one tile to the next: the zoomed size, plus one with border
// lines. 0 for an empty picture.
int CellSize(int size, int zoom, bool borderLines);
// Any offset reduced into 0 .. cell - 1 (negative ones by adding the cell);
// 0 when cell <= 0.
int WrapOffset(int value, int cell);
// An offset carried over to another zoom: offset * newZoom div oldZoom.
int RescaleOffset(int offset, int newZoom, int oldZoom);

// What the view shows and how.
struct TViewState {
  int Zoom = 100;
  int StartX = 0, StartY = 0;  // scroll offsets in zoomed pixels, kept wrapped into the cell
  bool BorderLines = false;
  bool Rulers = false;
};

// The point of the picture under a view pixel (mouse position inside the
// picture area), modulo the picture size, for zoom 100 as the drag events
// report it: (x + StartX) mod width.
TPoint PicturePointAt(int x, int y, const TViewState& s, int pictureWidth, int pictureHeight);

// One tick of a ruler. Pos is counted from the start of the picture area.
struct TRulerMark {
  enum Kind { Full, Half, Small };
  int Pos = 0;
  int Value = 0;  // picture coordinate
  Kind Type = Small;
  bool Label = false;     // the value is written beside the tick
  bool TileEdge = false;  // a second full line marks the tile edge before it
  bool operator==(const TRulerMark&) const = default;
};

// Tick step h: the smallest power of ten for which 10 h picture pixels span
// at least 32 view pixels.
int RulerTickStep(int zoom);
// Labels every 5 h when 5 h spans at least 33 view pixels, else every 10 h.
int RulerLabelStep(int zoom);
// The ticks of a ruler of length view pixels over a picture of pictureSize
// pixels scrolled by start (zoomed pixels). Only ticks with Pos in
// 0 .. length - 1 are returned, in order.
std::vector<TRulerMark> RulerMarks(int pictureSize, int zoom, int start, int length, bool borderLines);

// Fills target completely: rulers (when on), then the picture tiled from the
// area's corner minus (StartX, StartY), scaled to the nearest pixel, with the
// diagonal border pattern in the last column and row of each cell when
// border lines are on. An empty picture fills everything with background.
void RenderWallPaper(const TConstPixelPlane& picture, const TViewState& s, const TPixelPlane& target,
                     uint32_t background);

// The border-line pattern: black with white diagonal stripes two pixels wide,
// repeating every 8 pixels, aligned to the view's origin.
inline uint32_t BorderPatternPixel(int x, int y) { return ((x + y) & 7) < 2 ? kDisplayWhite : kDisplayBlack; }

// The 5 x 7 digit bitmaps of the top ruler: 7 rows of 5 bits, bit 4 leftmost.
extern const uint8_t kRulerDigits[10][7];

// Converts any TDIB to display pixels (opaque), top row first. target must be
// picture-sized.
void DIBToDisplay(const TDIB& picture, const TPixelPlane& target);

// The colour ramp of the tiled background: base colour and contrast k.
// Entry i darkens the base toward i < 128 and lightens it toward white above.
void BackgroundRamp(TColor base, int contrast, TColor ramp[256]);
// Our own 8-bit grey background tile (size x size, tileable), generated
// deterministically; grey values stay near the middle so that the colourised
// tile keeps the button colour's look.
TDIB MakeBackgroundTile(int size = 180);
// Tile coloured through the ramp, as a 24-bit TDIB.
TDIB ColorizeTile(const TDIB& greyTile, TColor base, int contrast);
