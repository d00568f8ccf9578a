#pragma once
// Colour gradients: a colour definition (colour keys interpolated in RGB or
// HSB, optionally overlaid with seeded one-dimensional noise) and an opacity
// definition (opacity keys with noise of their own), rendered into lookup
// tables that consumers index.
//
// Positions run 0 (start) .. 1000 (end). Colours are colour values
// 0x00BBGGRR; opacities 0 (transparent) .. 256 (opaque). Every setter clamps
// its value to the property's range, does nothing when the value does not
// change, and otherwise notifies: at once, or once at the outermost
// EndUpdate of a batch.
//
// Typical use by a tool:
//
//   TTarnimColorGradient g({RGB(0, 0, 0), RGB(255, 255, 255)});
//   std::array<uint32_t, 256> map;
//   g.Color().GetColors(map);                    // 256 colour values
//   std::vector<int32_t> alpha(4096);
//   g.Opacity().GetOpacities(alpha, 0, 255);     // 0..255
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/types.h"

class TChunkInput;

enum TTarnimColorGradientMode { tgmRGB = 0, tgmHSB = 1 };

// Table options, passed as a bit mask.
enum TTarnimColorGradientOption : unsigned {
  tgoReverse = 1,        // the table is filled back to front
  tgoSymmetrical = 2,    // the first half is computed and mirrored into the second
  tgoIgnoreOpacity = 4,  // every opacity is N
  tgoIgnoreNoise = 8,    // no noise is applied
};
using TTarnimColorGradientOptions = unsigned;

// Change flags, accumulated between notifications. Only gcKeyPosition has an
// effect of its own: the key lists are sorted again before notifying.
enum : unsigned {
  gcNameOrSeamless = 1,
  gcDefinition = 2,  // frequency, smoothness, mode, or a whole definition
  gcKeyCount = 4,
  gcKeyPosition = 8,
  gcKeyValue = 16,  // colour, opacity or enabled state
  gcNoise = 32,
};

// Tables. Colour entries are colour values (bytes red, green, blue, 0), or
// with the red/blue swap bytes blue, green, red, 0: the byte order of a
// 32-bit pixel and of QImage::Format_RGB32. 64-bit entries hold the words
// red, green, blue, 0 (word 0 lowest), each 0..65280.
using TTarnimColorArray = std::vector<uint32_t>;
using TTarnimColor64Array = std::vector<uint64_t>;
using TTarnimOpacityArray = std::vector<int32_t>;
using TTarnimNoiseArray = std::vector<int32_t>;

constexpr int kGradientEnd = 1000;    // position of the end of a gradient
constexpr int kOpaqueKey = 256;       // opacity of an opaque key
constexpr int kGradientNameMax = 31;  // longer names are cut

class TTarnimCustomColorGradient;
class TTarnimGradientKeyList;
class TTarnimColorGradientDefinition;

// -------------------------------------------------------------------- keys

class TTarnimGradientKey {
 public:
  virtual ~TTarnimGradientKey() = default;
  TTarnimGradientKey(const TTarnimGradientKey&) = delete;
  TTarnimGradientKey& operator=(const TTarnimGradientKey&) = delete;

  TTarnimGradientKeyList& List() const { return *list_; }
  int Position() const { return position_; }
  void SetPosition(int value);  // clamped to 0..1000
  // Marks keys for the editor; rendering, Assign and files ignore it.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

 protected:
  explicit TTarnimGradientKey(TTarnimGradientKeyList& list) : list_(&list) {}
  void Changed(unsigned flags);

 private:
  TTarnimGradientKeyList* list_;
  int position_ = 0;
  bool enabled_ = true;
};

class TTarnimColorKey : public TTarnimGradientKey {
 public:
  explicit TTarnimColorKey(TTarnimGradientKeyList& list) : TTarnimGradientKey(list) {}
  // A colour value; with byte 3 set, a system colour reference resolved when
  // rendered (ResolveGradientColor).
  TColor Color() const { return color_; }
  void SetColor(TColor value);

 private:
  TColor color_ = 0;
};

class TTarnimOpacityKey : public TTarnimGradientKey {
 public:
  explicit TTarnimOpacityKey(TTarnimGradientKeyList& list) : TTarnimGradientKey(list) {}
  // 0..256 in use; other values are kept as given.
  int Opacity() const { return opacity_; }
  void SetOpacity(int value);

 private:
  int opacity_ = kOpaqueKey;
};

// --------------------------------------------------------------- key lists

// Owns its keys, kept in ascending position; after a position change the
// order is restored at the next notification (stable: equal positions keep
// their list order). Keys keep their address for their whole life.
class TTarnimGradientKeyList {
 public:
  virtual ~TTarnimGradientKeyList() = default;
  TTarnimGradientKeyList(const TTarnimGradientKeyList&) = delete;
  TTarnimGradientKeyList& operator=(const TTarnimGradientKeyList&) = delete;

  TTarnimColorGradientDefinition& Definition() const { return *definition_; }
  TTarnimCustomColorGradient& Gradient() const;

  int Count() const { return int(keys_.size()); }
  // nullptr for an index outside 0..Count - 1.
  TTarnimGradientKey* Key(int index) const;
  int IndexOf(const TTarnimGradientKey* key) const;
  // Appends a key with its creation defaults at position 0.
  TTarnimGradientKey* AddBaseKey();
  // Frees the key; keys of other lists are left alone.
  void Remove(TTarnimGradientKey* key);
  void Clear();

  // Positions evenly spread: i * 1000 div (n - 1), or (i * 2000 + 1000)
  // div (2n) when the gradient is seamless; one key goes to 500.
  void DistributeKeys();
  // Every position p becomes 1000 - p.
  void ReverseKeys();
  // Mixes every key toward the mean of its neighbours by amount 0..256
  // (seamless gradients wrap; otherwise the end keys are their own
  // neighbours outside).
  void BlurKeys(int amount);
  virtual void InvertKeys() = 0;

  // True when a position changed since the last sort.
  bool NeedsSort() const { return (flags_ & gcKeyPosition) != 0; }
  void Sort();

 protected:
  explicit TTarnimGradientKeyList(TTarnimColorGradientDefinition& definition) : definition_(&definition) {}
  virtual std::unique_ptr<TTarnimGradientKey> NewKey() = 0;
  // Key i's new value from the values of its neighbours (before the blur).
  virtual void BlurOne(int index, int prev, int next, int amount, const std::vector<int64_t>& values) = 0;
  virtual int64_t KeyValue(int index) const = 0;
  void Changed(unsigned flags);
  void AssignPositions(const TTarnimGradientKeyList& other);

  std::vector<std::unique_ptr<TTarnimGradientKey>> keys_;

 private:
  friend class TTarnimGradientKey;
  friend class TTarnimCustomColorGradient;
  TTarnimColorGradientDefinition* definition_;
  unsigned flags_ = 0;
};

class TTarnimGradientColorKeyList : public TTarnimGradientKeyList {
 public:
  explicit TTarnimGradientColorKeyList(TTarnimColorGradientDefinition& d) : TTarnimGradientKeyList(d) {}
  TTarnimColorKey* Items(int index) const { return static_cast<TTarnimColorKey*>(Key(index)); }
  TTarnimColorKey* AddKey() { return static_cast<TTarnimColorKey*>(AddBaseKey()); }
  // Appends a key at that position with that colour.
  TTarnimColorKey* AddKey(int position, TColor color);
  // Clear, then one key per value spread evenly over 0..1000 (one value: a
  // key at 0).
  void SetFromArray(std::span<const TColor> values);
  void Assign(const TTarnimGradientColorKeyList& other);
  // Colour keys become Color xor 0xFFFFFF; system colour references stay.
  void InvertKeys() override;
  // Components 0, 1, 2: the hue, saturation or brightness of every key
  // becomes that of x; 3, 4, 5: its red, green or blue byte; others: nothing.
  void SetKeyComponent(TColor x, int component);

 protected:
  std::unique_ptr<TTarnimGradientKey> NewKey() override { return std::make_unique<TTarnimColorKey>(*this); }
  void BlurOne(int index, int prev, int next, int amount, const std::vector<int64_t>& values) override;
  int64_t KeyValue(int index) const override { return Items(index)->Color(); }
};

class TTarnimGradientOpacityKeyList : public TTarnimGradientKeyList {
 public:
  explicit TTarnimGradientOpacityKeyList(TTarnimColorGradientDefinition& d) : TTarnimGradientKeyList(d) {}
  TTarnimOpacityKey* Items(int index) const { return static_cast<TTarnimOpacityKey*>(Key(index)); }
  TTarnimOpacityKey* AddKey() { return static_cast<TTarnimOpacityKey*>(AddBaseKey()); }
  TTarnimOpacityKey* AddKey(int position, int opacity);
  void SetFromArray(std::span<const int> values);
  void Assign(const TTarnimGradientOpacityKeyList& other);
  // Opacity o becomes 256 - o.
  void InvertKeys() override;

 protected:
  std::unique_ptr<TTarnimGradientKey> NewKey() override { return std::make_unique<TTarnimOpacityKey>(*this); }
  void BlurOne(int index, int prev, int next, int amount, const std::vector<int64_t>& values) override;
  int64_t KeyValue(int index) const override { return Items(index)->Opacity(); }
};

// ------------------------------------------------------------------- noise

// Seeded one-dimensional value noise laid over a definition's table.
class TTarnimColorGradientNoise {
 public:
  virtual ~TTarnimColorGradientNoise() = default;
  TTarnimColorGradientNoise(const TTarnimColorGradientNoise&) = delete;
  TTarnimColorGradientNoise& operator=(const TTarnimColorGradientNoise&) = delete;

  int Strength() const { return strength_; }  // 0..256, 0 = no noise
  void SetStrength(int v);
  int Frequency() const { return frequency_; }  // 1..10 lattice cells per table
  void SetFrequency(int v);
  int Roughness() const { return roughness_; }  // 0..256: amplitude ratio of the octaves
  void SetRoughness(int v);
  int RandomKey() const { return randomKey_; }  // the seed, stored modulo 1000000 (sign kept)
  void SetRandomKey(int v);

 protected:
  explicit TTarnimColorGradientNoise(TTarnimCustomColorGradient& g) : gradient_(&g) {}
  // Stores v (clamped to lo..hi) in field; notifies when it changed.
  void Set(int& field, int v, int lo, int hi);
  // A coupled Min/Max pair: a Min above Max raises Max, a Max below Min lowers Min.
  void SetMin(int& min, int& max, int v, int lo, int hi);
  void SetMax(int& min, int& max, int v, int lo, int hi);
  void AssignBase(const TTarnimColorGradientNoise& o);
  void Changed();

 private:
  TTarnimCustomColorGradient* gradient_;
  int strength_ = 0, frequency_ = 2, roughness_ = 128, randomKey_ = 0;
};

class TTarnimColorGradientColorNoise : public TTarnimColorGradientNoise {
 public:
  explicit TTarnimColorGradientColorNoise(TTarnimCustomColorGradient& g) : TTarnimColorGradientNoise(g) {}
  void Assign(const TTarnimColorGradientColorNoise& o);
  void Reset();  // every setting to its default

  // Channel ranges 0..255 for RGB gradients.
  int RedMin() const { return redMin_; }
  int RedMax() const { return redMax_; }
  int GreenMin() const { return greenMin_; }
  int GreenMax() const { return greenMax_; }
  int BlueMin() const { return blueMin_; }
  int BlueMax() const { return blueMax_; }
  void SetRedMin(int v) { SetMin(redMin_, redMax_, v, 0, 255); }
  void SetRedMax(int v) { SetMax(redMin_, redMax_, v, 0, 255); }
  void SetGreenMin(int v) { SetMin(greenMin_, greenMax_, v, 0, 255); }
  void SetGreenMax(int v) { SetMax(greenMin_, greenMax_, v, 0, 255); }
  void SetBlueMin(int v) { SetMin(blueMin_, blueMax_, v, 0, 255); }
  void SetBlueMax(int v) { SetMax(blueMin_, blueMax_, v, 0, 255); }
  // Ranges for HSB gradients: hue 0 red, 21845 green, 43690 blue.
  int HueAvg() const { return hueAvg_; }      // stored modulo 65536
  int HueRange() const { return hueRange_; }  // 0..65536
  int SaturationMin() const { return saturationMin_; }
  int SaturationMax() const { return saturationMax_; }
  int BrightnessMin() const { return brightnessMin_; }
  int BrightnessMax() const { return brightnessMax_; }
  void SetHueAvg(int v);
  void SetHueRange(int v) { Set(hueRange_, v, 0, 65536); }
  void SetSaturationMin(int v) { SetMin(saturationMin_, saturationMax_, v, 0, 65536); }
  void SetSaturationMax(int v) { SetMax(saturationMin_, saturationMax_, v, 0, 65536); }
  void SetBrightnessMin(int v) { SetMin(brightnessMin_, brightnessMax_, v, 0, 65536); }
  void SetBrightnessMax(int v) { SetMax(brightnessMin_, brightnessMax_, v, 0, 65536); }

 private:
  int redMin_ = 0, redMax_ = 255, greenMin_ = 0, greenMax_ = 255, blueMin_ = 0, blueMax_ = 255;
  int hueAvg_ = 0, hueRange_ = 65536, saturationMin_ = 0, saturationMax_ = 65536, brightnessMin_ = 0,
      brightnessMax_ = 65536;
};

class TTarnimColorGradientOpacityNoise : public TTarnimColorGradientNoise {
 public:
  explicit TTarnimColorGradientOpacityNoise(TTarnimCustomColorGradient& g) : TTarnimColorGradientNoise(g) {}
  void Assign(const TTarnimColorGradientOpacityNoise& o);
  void Reset();

  int OpacityMin() const { return opacityMin_; }  // 0..256
  int OpacityMax() const { return opacityMax_; }
  void SetOpacityMin(int v) { SetMin(opacityMin_, opacityMax_, v, 0, 256); }
  void SetOpacityMax(int v) { SetMax(opacityMin_, opacityMax_, v, 0, 256); }

 private:
  int opacityMin_ = 0, opacityMax_ = 256;
};

// ------------------------------------------------------------- definitions

class TTarnimColorGradientDefinition {
 public:
  virtual ~TTarnimColorGradientDefinition() = default;
  TTarnimColorGradientDefinition(const TTarnimColorGradientDefinition&) = delete;
  TTarnimColorGradientDefinition& operator=(const TTarnimColorGradientDefinition&) = delete;

  TTarnimCustomColorGradient& Gradient() const { return *gradient_; }
  virtual TTarnimGradientKeyList& KeyList() = 0;
  virtual const TTarnimGradientKeyList& KeyList() const = 0;
  // How often the key sequence repeats across one table, 1..10.
  int Frequency() const { return frequency_; }
  void SetFrequency(int v);
  // 0 linear between keys .. 256 fully smooth.
  int Smoothness() const { return smoothness_; }
  void SetSmoothness(int v);

 protected:
  explicit TTarnimColorGradientDefinition(TTarnimCustomColorGradient& g) : gradient_(&g) {}
  void AssignBase(const TTarnimColorGradientDefinition& o);

 private:
  TTarnimCustomColorGradient* gradient_;
  int frequency_ = 1, smoothness_ = 256;
};

class TTarnimColorGradientColor : public TTarnimColorGradientDefinition {
 public:
  explicit TTarnimColorGradientColor(TTarnimCustomColorGradient& g)
      : TTarnimColorGradientDefinition(g), keys_(*this), noise_(g) {}
  TTarnimGradientColorKeyList& Keys() { return keys_; }
  const TTarnimGradientColorKeyList& Keys() const { return keys_; }
  TTarnimGradientKeyList& KeyList() override { return keys_; }
  const TTarnimGradientKeyList& KeyList() const override { return keys_; }
  TTarnimColorGradientColorNoise& Noise() { return noise_; }
  const TTarnimColorGradientColorNoise& Noise() const { return noise_; }
  TTarnimColorGradientMode Mode() const { return mode_; }
  void SetMode(TTarnimColorGradientMode v);
  void Assign(const TTarnimColorGradientColor& o);

  // Renders the colours into every entry of table (see TTarnimColorArray;
  // swap gives the pixel byte order). Repetitions below 1 count as 1; an
  // empty table is left alone. No keys: white; one key: its colour.
  void GetColors(std::span<uint32_t> table, TTarnimColorGradientOptions options = 0, bool swapRedBlue = false,
                 int repetitions = 1) const;
  void GetColors64(std::span<uint64_t> table, TTarnimColorGradientOptions options = 0,
                   bool swapRedBlue = false, int repetitions = 1) const;

 private:
  TTarnimGradientColorKeyList keys_;
  TTarnimColorGradientColorNoise noise_;
  TTarnimColorGradientMode mode_ = tgmRGB;
};

class TTarnimColorGradientOpacity : public TTarnimColorGradientDefinition {
 public:
  explicit TTarnimColorGradientOpacity(TTarnimCustomColorGradient& g)
      : TTarnimColorGradientDefinition(g), keys_(*this), noise_(g) {}
  TTarnimGradientOpacityKeyList& Keys() { return keys_; }
  const TTarnimGradientOpacityKeyList& Keys() const { return keys_; }
  TTarnimGradientKeyList& KeyList() override { return keys_; }
  const TTarnimGradientKeyList& KeyList() const override { return keys_; }
  TTarnimColorGradientOpacityNoise& Noise() { return noise_; }
  const TTarnimColorGradientOpacityNoise& Noise() const { return noise_; }
  void Assign(const TTarnimColorGradientOpacity& o);

  // Renders the opacities on the scale 0..n (n = opaque) into every entry.
  // No keys (or tgoIgnoreOpacity): n everywhere. Smooth interpolation stays
  // below n; linear reaches it.
  void GetOpacities(std::span<int32_t> table, TTarnimColorGradientOptions options, int n,
                    int repetitions = 1) const;

 private:
  TTarnimGradientOpacityKeyList keys_;
  TTarnimColorGradientOpacityNoise noise_;
};

// ---------------------------------------------------------------- gradient

// Reading failures of gradient files and streams; the message is the one to
// show ("The color gradient file is not valid.", ...).
struct ETarnimGradientError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Called with the data pointer given to AddListener and the gradient.
using TTarnimNotifyCallback = void (*)(void* data, TTarnimCustomColorGradient& gradient);

class TTarnimCustomColorGradient {
 public:
  // Colour keys spread evenly over the colours (none for an empty list);
  // opacity keys 256 at 0 and 1000.
  explicit TTarnimCustomColorGradient(const std::vector<TColor>& colors = {});
  virtual ~TTarnimCustomColorGradient() = default;
  TTarnimCustomColorGradient(const TTarnimCustomColorGradient&) = delete;
  TTarnimCustomColorGradient& operator=(const TTarnimCustomColorGradient&) = delete;

  // Copies name, seamless flag and both definitions, with one notification.
  void Assign(const TTarnimCustomColorGradient& source);

  const std::string& Name() const { return name_; }
  // Cut to 31 bytes (never inside a UTF-8 sequence).
  void SetName(const std::string& value);
  // The gradient wraps from its last key to its first; its noise repeats
  // without a seam.
  bool Seamless() const { return seamless_; }
  void SetSeamless(bool value);
  TTarnimColorGradientColor& Color() { return color_; }
  const TTarnimColorGradientColor& Color() const { return color_; }
  TTarnimColorGradientOpacity& Opacity() { return opacity_; }
  const TTarnimColorGradientOpacity& Opacity() const { return opacity_; }
  void SetColor(const TTarnimColorGradientColor& v) { color_.Assign(v); }
  void SetOpacity(const TTarnimColorGradientOpacity& v) { opacity_.Assign(v); }

  // Batches: EndUpdate that brings the counter back to 0 always notifies.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  // ORs the flags in; outside a batch sorts the key lists that need it and
  // calls OnChange, then every listener in the order they were added.
  void Changed(unsigned flags);

  std::function<void(TTarnimCustomColorGradient&)> OnChange;
  void AddListener(TTarnimNotifyCallback callback, void* data);
  // Removes every record with this callback and data.
  void RemoveListener(TTarnimNotifyCallback callback, void* data);

  // Files and streams (gradient_files.cpp). SaveToStream appends the
  // gradient's "VQDD" chunk. LoadFromStream reads a "VQDD", "VQDC" (gradient
  // `index` of the collection; an index outside it means 0) or "VQD1"
  // stream; on failure it throws ETarnimGradientError and the gradient stays
  // as it was.
  void SaveToStream(std::vector<uint8_t>& out) const;
  void LoadFromStream(TChunkInput& in, int index = 0);
  void LoadFromBytes(std::span<const uint8_t> bytes, int index = 0);
  // An empty name becomes the file's base name. Saving replaces the file
  // only once the new one is complete.
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName, int index = 0);

 private:
  std::string name_;
  bool seamless_ = false;
  TTarnimColorGradientColor color_;
  TTarnimColorGradientOpacity opacity_;
  int updateCount_ = 0;
  unsigned changeFlags_ = 0;
  struct TListener {
    TTarnimNotifyCallback Callback;
    void* Data;
  };
  std::vector<TListener> listeners_;
};

// The class used everywhere.
class TTarnimColorGradient : public TTarnimCustomColorGradient {
 public:
  using TTarnimCustomColorGradient::TTarnimCustomColorGradient;
};

// The base name of a file: without folder and extension.
std::string GradientBaseName(const std::string& fileName);
// Cuts a name to 31 bytes without splitting a UTF-8 sequence.
std::string CutGradientName(const std::string& name);
