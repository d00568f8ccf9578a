#pragma once
// The animated GIF of Wimplix: one optimised palette for all frames, Stucki
// error diffusion, transparency through the frame masks, looping and timing
// extensions, written with giflib. No Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "flag/flag_model.h"
#include "image/dib.h"

struct TGifColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TGifColor&) const = default;
};

// The palette shared by every frame.
struct TGifPalette {
  int Bits = 8;                   // b, 3..8
  bool AnyTransparent = false;    // some frame has a transparent pixel
  int ColourCount = 256;          // 2^b - 1 with transparency, else 2^b
  std::vector<TGifColor> Colors;  // at most ColourCount entries
};

// A GIF held in memory: what the preview shows and what is written.
struct TGifFrame {
  std::vector<uint8_t> Indices;  // Width * Height, top row first
  bool Transparent = false;      // graphic control: transparent flag
  int TransparentIndex = 0;      // ColourCount when Transparent
  int Delay = 5;                 // hundredths of a second
  int Disposal = 2;              // restore to background
};

struct TGifImage {
  int Width = 0, Height = 0;
  int Bits = 8;                     // colour map size is 2^Bits
  std::vector<TGifColor> ColorMap;  // the palette padded with black to 2^Bits
  int LoopCount = 0;                // NETSCAPE2.0 on frame 0; 0 = endless
  std::vector<TGifFrame> Frames;

  // Frame i as a 24-bit picture (transparent pixels show their palette entry).
  TDIB FrameBitmap(int i) const;
};

// Builds an optimised palette of colourCount colours (1..256) for all the
// 24-bit frames together (median cut on a 5-bit histogram, refined by
// k-means passes). Every pixel of every frame takes part.
std::vector<TGifColor> BuildOptimisedPalette(const std::vector<const TDIB*>& frames, int colourCount);

// Reduces a 24-bit picture to the palette with Stucki error diffusion
// (serpentine). indices receives Width * Height bytes, top row first.
void ReduceStucki(const TDIB& frame, const std::vector<TGifColor>& palette, std::vector<uint8_t>& indices);

// Renders the missing frames of the model (0..N-1) and builds the palette
// for them: ColourCount colours at depth GifBits. The transparent areas still
// hold the checkerboard and take part. Status texts through model.OnStatus.
TGifPalette CreateGifPalette(TFlagModel& model);

// Reduces every frame to the palette, marks the transparent pixels with
// index 2^b - 1 through the masks, pads the colour map with black to 2^b and
// sets delays, disposal, transparency and the loop count from the model's
// GIF settings. gif is replaced.
void BuildGifFrames(const TFlagModel& model, const TGifPalette& palette, TGifImage& gif);

// CreateGifPalette and BuildGifFrames with bit 4 of BusyFlags set meanwhile
// (the preview's entry point).
TGifImage BuildGif(TFlagModel& model);

// Encodes the GIF89a file in memory. Returns false with the writer's error.
bool EncodeGif(const TGifImage& gif, std::vector<uint8_t>& bytes, std::string* error = nullptr);
// Writes the file through WriteFileAtomically: links are written through,
// an existing file keeps its mode, a target that is not a regular file is
// refused. On failure returns false with "Cannot write <name>: <reason>" and
// leaves any existing file as it was.
bool SaveGif(const TGifImage& gif, const std::string& fileName, std::string* error = nullptr);

// The whole export without preview: renders missing frames, builds the GIF
// and saves it, with bit 4 of BusyFlags set meanwhile ("Saving file" status).
bool ExportGif(TFlagModel& model, const std::string& fileName, std::string* error = nullptr);
