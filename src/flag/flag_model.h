#pragma once
// The waving-flag model of Wimplix: the animation settings, the light table,
// the per-frame wave rendering and the 40-slot frame cache with the playback
// state that the flag window's 50 ms timer drives. No Qt; the windows read
// their controls into TFlagParams and call into TFlagModel.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/types.h"
#include "image/dib.h"

constexpr int kMaxFrames = 40;  // cache slots and the Frames control's maximum
constexpr int kMinDisplayWidth = 16, kMaxDisplayWidth = 320;
constexpr int kMinDisplayHeight = 16, kMaxDisplayHeight = 200;
constexpr int kFlagTimerInterval = 50;  // milliseconds per tick
constexpr int kPinDraws = 10;           // draws that still show the spot marker

// One integer setting of the control window: its registry value name, range
// and default. Checks and booleans have range 0..1.
struct TFlagSetting {
  const char* Name;  // registry value name ("Frames", "GIFDelay", ...)
  int Min, Max, Default;
};

// Every control of the control window (and the spot set by the flag window).
// Defaults are the controls' design values.
struct TFlagParams {
  int Frames = 8;            // N, 1..40
  int Distance = 0;          // -50..50; positive shows the picture smaller
  int Antialiasing = 0;      // A: 0 "disabled (fast)", 1 "2x2", 2 "4x4 (slow)"
  int Amplitude = 50;        // 0..100 %, step 5
  int Frequency = 50;        // -100..100, step 2; negative reverses the travel
  int Angle = 15;            // 0..360 degrees, step 5; unused with radial waves
  bool Radial = false;       // "Radial waves" (not stored in the settings)
  int BumpIntensity = 25;    // 0..100 %
  int BumpFrequency = 25;    // 0..100
  int Brightness = 100;      // 0..200 %, step 2
  int Contrast = 50;         // 0..100 %
  bool InvertLight = false;  // "Invert brightness"
  bool Transparent = true;   // "Transparent"
  TColor BackgroundColor = RGB(0, 0, 0);
  int SpotX = 0, SpotY = 0;  // 1/1024 of the display size from its centre, about -512..512
  int GifDelay = 5;          // d, 1..50 hundredths of a second ("Delay: d*10 msec")
  int GifLoops = 0;          // l, 0..101 slider position, see GifLoopCount
  int GifBits = 8;           // b, 3..8

  bool operator==(const TFlagParams&) const = default;
};

// Registry value names, ranges and defaults of the settings above, in the
// order of the struct, for the window, the settings store and the command
// line. Check boxes are 0..1; BackgroundColor is 0..0xFFFFFF.
namespace FlagRanges {
constexpr TFlagSetting Frames{"Frames", 1, 40, 8};
constexpr TFlagSetting Distance{"Distance", -50, 50, 0};
constexpr TFlagSetting Antialiasing{"Antialiasing", 0, 2, 0};
constexpr TFlagSetting Amplitude{"Amplitude", 0, 100, 50};
constexpr TFlagSetting Frequency{"Frequency", -100, 100, 50};
constexpr TFlagSetting Angle{"Angle", 0, 360, 15};
constexpr TFlagSetting BumpIntensity{"BumpIntensity", 0, 100, 25};
constexpr TFlagSetting BumpFrequency{"BumpFrequency", 0, 100, 25};
constexpr TFlagSetting Brightness{"Brightness", 0, 200, 100};
constexpr TFlagSetting Contrast{"Contrast", 0, 100, 50};
constexpr TFlagSetting Radial{"", 0, 1, 0};  // "Radial waves" is not stored
constexpr TFlagSetting InvertLight{"InvertLightMode", 0, 1, 0};
constexpr TFlagSetting Transparent{"TransparentMode", 0, 1, 1};
constexpr TFlagSetting BackgroundColor{"BackgroundColor", 0, 0xFFFFFF, 0};
constexpr TFlagSetting SpotX{"SpotX", -1024, 1024, 0};
constexpr TFlagSetting SpotY{"SpotY", -1024, 1024, 0};
constexpr TFlagSetting GifDelay{"GIFDelay", 1, 50, 5};
constexpr TFlagSetting GifLoops{"GIFLoops", 0, 101, 0};
constexpr TFlagSetting GifBits{"GIFBits", 3, 8, 8};
}  // namespace FlagRanges

// Every integer setting clamped into its range (spot included).
TFlagParams ClampFlagParams(const TFlagParams& p);

// The loop count written for Loops position l: 0 (endless) for 0 and 101,
// l for 1..50, 10l - 450 for 51..95, 100l - 9000 for 96..100.
int GifLoopCount(int loops);

// BusyFlags bits: while any is set the timer neither renders nor advances.
enum : uint16_t {
  kBusyResetting = 1,  // ResetFrames runs
  kBusyHidden = 2,     // the control window is hidden
  kBusyPaused = 4,     // "Pause" is on
  kBusyGif = 16,       // a GIF is being built
  kBusyModal = 128,    // a modal dialog of the control window is open
};

// The spot for a click at (x, y) in a drawing area of w x h:
// (x - w div 2) * 1024 div w, likewise for y (truncating).
TPoint SpotFromClick(int x, int y, int w, int h);
// Top-left corner of the 12 x 24 spot marker for the spot in a w x h area.
TPoint SpotMarkerPosition(int spotX, int spotY, int w, int h);

struct TFlagFrameSetup;

class TFlagModel {
 public:
  TFlagModel();

  // The render source (TextedImage: the picture with the text drawn on),
  // converted to 24 bits. An empty picture is refused (returns false,
  // nothing changes); otherwise the frames are reset.
  bool SetPicture(const TDIB& texted);
  const TDIB& TextedImage() const { return source_; }

  // Takes every setting at once (clamped). Rebuilds the light table when
  // Brightness, Contrast or Invert brightness changed and resets the frames
  // when a setting that shapes the frames changed (the background colour
  // only while Transparent is off; the GIF settings never).
  void SetParams(const TFlagParams& p);
  const TFlagParams& Params() const { return params_; }

  // Size of the flag window's drawing area (clamped to 16..320 x 16..200);
  // resets the frames when it changed, so the new size becomes W x H.
  void SetDisplaySize(int w, int h);
  int DisplayWidth() const { return width_; }    // W as cached by ResetFrames
  int DisplayHeight() const { return height_; }  // H as cached by ResetFrames

  // Light table: 33 rows of 256 bytes, row r maps a channel value to its
  // shaded value. Built from Brightness, Contrast and Invert brightness.
  void BuildLightTable();
  const uint8_t* LightRow(int row) const { return light_[row].data(); }

  // Invalidates every slot (pictures are kept until overwritten) and caches
  // the wave state and the display size. RenderIndex and ShownIndex stay.
  void ResetFrames();
  // Renders slot index (0..39) with phase (any integer, low 12 bits used).
  void RenderFrame(int index, int phase);
  // Phase of slot index for N frames: index * 4096 div N.
  int FramePhase(int index) const { return index * 4096 / params_.Frames; }
  // Renders every missing slot below N (the GIF export's first step).
  void RenderMissingFrames();

  bool FrameRendered(int index) const { return rendered_[index]; }
  bool FrameTransparent(int index) const { return transparent_[index]; }
  const TDIB& FrameImage(int index) const { return images_[index]; }  // 24-bit W x H
  const TDIB& FrameMask(int index) const { return masks_[index]; }    // 8-bit, 255 = outside

  // One 50 ms timer tick: renders at most one frame and advances playback.
  // Returns true when a frame was rendered. The caller then draws the slot
  // ShownIndex (DrawCurrentFrame).
  bool Tick();
  // Status text "Showing frame #n" or "Frame #n not available".
  void ShowFrameStatus();
  // Arrow buttons: while paused steps ShownIndex by -1 or +1 (mod N);
  // otherwise only switches "Pause" on. Returns true when it paused.
  bool StepShown(int delta);

  int RenderIndex = 0;
  int ShownIndex = 0;
  uint16_t BusyFlags = 0;
  int PinCountdown = 0;
  void SetBusy(uint16_t bit, bool on) {
    BusyFlags = on ? uint16_t(BusyFlags | bit) : uint16_t(BusyFlags & ~bit);
  }
  // True when the spot marker is to be drawn now; counts one draw down.
  bool TakePinDraw();

  // Pictures of up to this many pixels keep their bump pattern between
  // frames (2 bytes a pixel); larger ones compute it per sample. Same result.
  void SetBumpCacheLimit(int64_t pixels) {
    bumpCacheLimit_ = pixels;
    bumpValid_ = false;
  }

  // Radial waves take each sample's distance from the centre from a table
  // made once per setting (8 bytes a sample) instead of a square root per
  // sample. Same result; tests switch it off to compare.
  void SetDistanceCache(bool on) {
    distanceCache_ = on;
    distanceValid_ = false;
  }

  // The control window's status text ("Rendering frame #3", ...), and the
  // flag window's ("150 x 97"). Both optional.
  std::function<void(const std::string&)> OnStatus;
  std::function<void(const std::string&)> OnDisplayStatus;

 private:
  const int16_t* BumpMap(const TFlagFrameSetup& s);
  const double* DistanceMap(const TFlagFrameSetup& s);
  // A frame's set-up (filling the caches it uses), its rendering (safe on
  // any thread: reads only the set-up) and its storing into slot index.
  TFlagFrameSetup FrameSetup(int phase);
  static bool RenderInto(const TFlagFrameSetup& s, TDIB& image, TDIB& mask);
  void StoreFrame(int index, TDIB&& image, TDIB&& mask, bool anyOutside);
  void Status(const std::string& s) {
    if (OnStatus) OnStatus(s);
  }

  TFlagParams params_;
  TDIB source_;
  std::array<std::array<uint8_t, 256>, 33> light_{};
  // Wave state cached by ResetFrames.
  int width_ = 150, height_ = 97;
  int requestedWidth_ = 150, requestedHeight_ = 97;
  int frequency_ = 0, waveFreqX_ = 0, waveFreqY_ = 0;

  std::array<TDIB, kMaxFrames> images_;
  std::array<TDIB, kMaxFrames> masks_;
  std::array<bool, kMaxFrames> rendered_{};
  std::array<bool, kMaxFrames> transparent_{};
  TDIB work_;
  std::vector<int16_t> bump_;  // bump pattern per source pixel
  std::array<int, 5> bumpKey_{};
  bool bumpValid_ = false;
  int64_t bumpCacheLimit_ = int64_t(1) << 22;
  std::vector<double> distance_;  // per fine sample, rows of W * 2^A
  std::array<int, 4> distanceKey_{};
  bool distanceValid_ = false;
  bool distanceCache_ = true;
};
