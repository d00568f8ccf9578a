/*
 * Implements the editable state of a gradient and the way a change travels to its listeners. A
 * setter normalises the value where the property has a range, compares, stores, and reports a
 * flag; key changes climb from key to list to gradient, while noise and definitions report to the
 * gradient directly. The gradient gathers the flags and, when no batch is open, sorts the lists
 * that need it and calls the listeners. Operations that loop over keys run inside a batch, because
 * a notification in mid-loop could reorder the list they are walking.
 */
#include "gradients/gradient.h"

#include <algorithm>

#include "gradients/gradient_color.h"

namespace {

constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Keeps opacity arithmetic of unchecked key values inside 32 bits.
constexpr int SaturateInt(int64_t v) {
  // Example: inverting an opacity of -2147483648 gives 2147483904, which is stored as 2147483647.
  return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int(v));
}

// Runs a key operation as one batch of the owning gradient.
template <typename F>
void Batch(TTarnimCustomColorGradient& g, F&& f) {
  // Batches nest through the gradient's counter, so a batch opened inside another one stays silent
  // and the outermost one notifies. A return inside f leaves just f, and the batch is still
  // closed.
  g.BeginUpdate();
  try {
    f();
  } catch (...) {
    // Without this the counter would stay raised and the gradient would never notify again.
    // Changes made before the exception remain and may be announced here.
    g.EndUpdate();
    throw;
  }
  // Outside the try block, so an exception thrown by a listener cannot lower the counter a second
  // time.
  g.EndUpdate();
}

}  // namespace

// -------------------------------------------------------------------- keys

void TTarnimGradientKey::SetPosition(int value) {
  // Clamped before the comparison, so 1200 on a key already at 1000 is no change. Outside a batch
  // the list may be sorted before this returns: the key's index can differ afterwards, its address
  // does not.
  value = Clamp(value, 0, kGradientEnd);
  if (value == position_) return;
  position_ = value;
  Changed(gcKeyPosition);
}

void TTarnimGradientKey::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Changed(gcKeyValue);
}

void TTarnimGradientKey::Changed(unsigned flags) { list_->Changed(flags); }

void TTarnimColorKey::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed(gcKeyValue);
}

// The value is not clamped, which is why inverting and blurring compute in 64 bits and saturate.
void TTarnimOpacityKey::SetOpacity(int value) {
  if (value == opacity_) return;
  opacity_ = value;
  Changed(gcKeyValue);
}

// --------------------------------------------------------------- key lists

TTarnimCustomColorGradient& TTarnimGradientKeyList::Gradient() const { return definition_->Gradient(); }

void TTarnimGradientKeyList::Changed(unsigned flags) {
  // Recorded before the gradient is told, because that call may sort at once and decides by this
  // flag. Other flags are of no use to the list and are not kept here.
  flags_ |= flags & gcKeyPosition;
  Gradient().Changed(flags);
}

TTarnimGradientKey* TTarnimGradientKeyList::Key(int index) const {
  return index >= 0 && index < Count() ? keys_[size_t(index)].get() : nullptr;
}

int TTarnimGradientKeyList::IndexOf(const TTarnimGradientKey* key) const {
  // Compares addresses, not contents. A null pointer gives -1, since the list holds no null
  // entries.
  for (int i = 0; i < Count(); ++i)
    if (keys_[size_t(i)].get() == key) return i;
  return -1;
}

TTarnimGradientKey* TTarnimGradientKeyList::AddBaseKey() {
  keys_.push_back(NewKey());
  // Taken before the notification, which may sort the new key away from the end. Sorting and
  // growth move the owning pointers, not the keys, so the returned address stays valid.
  TTarnimGradientKey* key = keys_.back().get();
  // A key at position 0 behind others is out of order.
  if (keys_.size() > 1) flags_ |= gcKeyPosition;
  Changed(gcKeyCount);
  return key;
}

void TTarnimGradientKeyList::Remove(TTarnimGradientKey* key) {
  const int i = IndexOf(key);
  if (i < 0) return;
  // Destroys the key, so pointers to it end here. The remaining keys keep their order and no sort
  // is requested.
  keys_.erase(keys_.begin() + i);
  Changed(gcKeyCount);
}

void TTarnimGradientKeyList::Clear() {
  keys_.clear();
  Changed(gcKeyCount);
}

void TTarnimGradientKeyList::Sort() {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const auto& a, const auto& b) { return a->Position() < b->Position(); });
  // Sorting sends no notification itself; it runs as a step of one, or inside a batch that ends
  // with one.
  flags_ = 0;
}

void TTarnimGradientKeyList::AssignPositions(const TTarnimGradientKeyList& other) {
  for (int i = 0; i < Count(); ++i) keys_[size_t(i)]->SetPosition(other.Key(i)->Position());
}

void TTarnimGradientKeyList::DistributeKeys() {
  Batch(Gradient(), [&] {
    // The index decides the new position, so position changes still pending in an outer batch must
    // be put in order first.
    if (NeedsSort()) Sort();
    const int n = Count();
    if (n == 1) keys_[0]->SetPosition(500);
    // Also keeps n - 1 from being a zero divisor below.
    if (n < 2) return;
    const bool seamless = Gradient().Seamless();
    // Five keys go to 0, 250, 500, 750, 1000. Four seamless keys go to 125, 375, 625, 875: half a
    // gap at each end makes the step across the seam 250 like the others.
    for (int i = 0; i < n; ++i)
      keys_[size_t(i)]->SetPosition(seamless ? (i * 2000 + 1000) / (2 * n) : i * 1000 / (n - 1));
  });
}

void TTarnimGradientKeyList::ReverseKeys() {
  // The batch holds back sorting, which would otherwise rearrange keys_ while the loop iterates
  // over it.
  Batch(Gradient(), [&] {
    for (auto& k : keys_) k->SetPosition(kGradientEnd - k->Position());
  });
}

void TTarnimGradientKeyList::BlurKeys(int amount) {
  const int n = Count();
  if (n < 2) return;
  Batch(Gradient(), [&] {
    // Neighbours are found by index, so the list has to be in position order.
    if (NeedsSort()) Sort();
    // A snapshot, so that a key already blurred does not influence the next one. 64 bits hold
    // colours and opacities alike.
    std::vector<int64_t> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values[size_t(i)] = KeyValue(i);
    const bool seamless = Gradient().Seamless();
    for (int i = 0; i < n; ++i) {
      // At an open end the key stands in for its missing neighbour. Opacities 0 and 256 blurred by
      // 256 thus both become 128.
      const int prev = i > 0 ? i - 1 : (seamless ? n - 1 : 0);
      const int next = i < n - 1 ? i + 1 : (seamless ? 0 : n - 1);
      BlurOne(i, prev, next, amount, values);
    }
  });
}

// Outside a batch this can notify up to three times, and listeners first see the key at position 0
// with its default colour. The callers here that add several keys open a batch.
TTarnimColorKey* TTarnimGradientColorKeyList::AddKey(int position, TColor color) {
  TTarnimColorKey* key = AddKey();
  key->SetPosition(position);
  key->SetColor(color);
  return key;
}

void TTarnimGradientColorKeyList::SetFromArray(std::span<const TColor> values) {
  Batch(Gradient(), [&] {
    Clear();
    const int high = int(values.size()) - 1;
    // Three values land on 0, 500, 1000; four on 0, 333, 666, 1000. The test on high avoids
    // dividing by zero for a single value.
    for (int a = 0; a <= high; ++a) AddKey(high > 0 ? a * 1000 / high : 0, values[size_t(a)]);
  });
}

void TTarnimGradientColorKeyList::Assign(const TTarnimGradientColorKeyList& other) {
  // Clearing would empty the source as well if both were the same list.
  if (&other == this) return;
  // Keys are created anew, so pointers to the old ones become invalid and the new ones are enabled
  // whatever the source's state.
  Batch(Gradient(), [&] {
    Clear();
    for (int i = 0; i < other.Count(); ++i) AddKey(other.Items(i)->Position(), other.Items(i)->Color());
  });
}

void TTarnimGradientColorKeyList::InvertKeys() {
  Batch(Gradient(), [&] {
    for (int i = 0; i < Count(); ++i) {
      TTarnimColorKey* k = Items(i);
      // A nonzero top byte marks a system colour reference, whose low bytes are not a colour to
      // invert. Red 0x0000FF becomes cyan 0xFFFF00, and a second call restores it.
      if ((k->Color() & 0xFF000000u) == 0) k->SetColor(k->Color() ^ 0xFFFFFFu);
    }
  });
}

void TTarnimGradientColorKeyList::SetKeyComponent(TColor x, int component) {
  if (component < 0 || component > 5) return;
  Batch(Gradient(), [&] {
    const TGradientHsb hx = GradientRgbToHsb(x);
    for (int i = 0; i < Count(); ++i) {
      TTarnimColorKey* k = Items(i);
      if (component >= 3) {
        // Components 3, 4, 5 select bits 0..7, 8..15, 16..23. With component 4 and x = 0x123456,
        // the key 0xAABBCC becomes 0xAA34CC; the top byte is untouched.
        const uint32_t mask = 0xFFu << (8 * (component - 3));
        k->SetColor((k->Color() & ~mask) | (x & mask));
        continue;
      }
      TGradientHsb h = GradientRgbToHsb(k->Color());
      if (component == 0) h.Hue = hx.Hue;
      if (component == 1) h.Saturation = hx.Saturation;
      if (component == 2) h.Brightness = hx.Brightness;
      k->SetColor(GradientHsbToRgb(h.Hue, h.Saturation, h.Brightness));
    }
  });
}

void TTarnimGradientColorKeyList::BlurOne(int index, int prev, int next, int amount,
                                          const std::vector<int64_t>& values) {
  // 128 is half of the 0..256 scale that amount uses, which gives the plain mean of the two
  // neighbours.
  const uint32_t mean = MixColors(uint32_t(values[size_t(prev)]), uint32_t(values[size_t(next)]), 128);
  Items(index)->SetColor(MixColors(uint32_t(values[size_t(index)]), mean, amount));
}

TTarnimOpacityKey* TTarnimGradientOpacityKeyList::AddKey(int position, int opacity) {
  TTarnimOpacityKey* key = AddKey();
  key->SetPosition(position);
  key->SetOpacity(opacity);
  return key;
}

void TTarnimGradientOpacityKeyList::SetFromArray(std::span<const int> values) {
  Batch(Gradient(), [&] {
    Clear();
    const int high = int(values.size()) - 1;
    for (int a = 0; a <= high; ++a) AddKey(high > 0 ? a * 1000 / high : 0, values[size_t(a)]);
  });
}

void TTarnimGradientOpacityKeyList::Assign(const TTarnimGradientOpacityKeyList& other) {
  if (&other == this) return;
  Batch(Gradient(), [&] {
    Clear();
    for (int i = 0; i < other.Count(); ++i) AddKey(other.Items(i)->Position(), other.Items(i)->Opacity());
  });
}

void TTarnimGradientOpacityKeyList::InvertKeys() {
  Batch(Gradient(), [&] {
    // Opacity 64 becomes 192. Values outside the usual range are mirrored too: 300 becomes -44.
    for (int i = 0; i < Count(); ++i)
      Items(i)->SetOpacity(SaturateInt(int64_t(kOpaqueKey) - Items(i)->Opacity()));
  });
}

void TTarnimGradientOpacityKeyList::BlurOne(int index, int prev, int next, int amount,
                                            const std::vector<int64_t>& values) {
  const int64_t o = values[size_t(index)];
  // The sum is formed in 64 bits, as two unchecked 32-bit opacities could overflow. Example: o =
  // 256 with neighbours 0 and 128 has mean 64, and amount 128 moves it to 160.
  const int64_t mean = (values[size_t(prev)] + values[size_t(next)]) / 2;
  Items(index)->SetOpacity(SaturateInt(o + (mean - o) * amount / 256));
}

// ------------------------------------------------------------------- noise

void TTarnimColorGradientNoise::Changed() { gradient_->Changed(gcNoise); }

// Clamping comes first, so an out-of-range value that lands on the current one does not notify.
void TTarnimColorGradientNoise::Set(int& field, int v, int lo, int hi) {
  v = Clamp(v, lo, hi);
  if (v == field) return;
  field = v;
  Changed();
}

void TTarnimColorGradientNoise::SetMin(int& min, int& max, int v, int lo, int hi) {
  v = Clamp(v, lo, hi);
  if (v == min) return;
  min = v;
  // Both fields are settled before the single notification, so listeners do not see Min above Max.
  // With the pair 0 and 100, a Min of 150 sets both to 150.
  if (max < v) max = v;
  Changed();
}

void TTarnimColorGradientNoise::SetMax(int& min, int& max, int v, int lo, int hi) {
  v = Clamp(v, lo, hi);
  if (v == max) return;
  max = v;
  if (min > v) min = v;
  Changed();
}

void TTarnimColorGradientNoise::SetStrength(int v) { Set(strength_, v, 0, 256); }
void TTarnimColorGradientNoise::SetFrequency(int v) { Set(frequency_, v, 1, 10); }
void TTarnimColorGradientNoise::SetRoughness(int v) { Set(roughness_, v, 0, 256); }

void TTarnimColorGradientNoise::SetRandomKey(int v) {
  // The remainder keeps the sign: 1000005 becomes 5 and -1000005 becomes -5.
  v %= 1000000;
  if (v == randomKey_) return;
  randomKey_ = v;
  Changed();
}

// Each setting that differs notifies separately unless the caller has a batch open, as the
// definitions' Assign methods do.
void TTarnimColorGradientNoise::AssignBase(const TTarnimColorGradientNoise& o) {
  SetStrength(o.strength_);
  SetFrequency(o.frequency_);
  SetRoughness(o.roughness_);
  SetRandomKey(o.randomKey_);
}

void TTarnimColorGradientColorNoise::SetHueAvg(int v) {
  // Hue is a circle, so it wraps instead of being clamped: 65536 becomes 0 and -1 becomes 65535.
  v &= 0xFFFF;
  if (v == hueAvg_) return;
  hueAvg_ = v;
  Changed();
}

void TTarnimColorGradientColorNoise::Assign(const TTarnimColorGradientColorNoise& o) {
  if (&o == this) return;
  AssignBase(o);
  // Plain copies: the pairs of the source are consistent already.
  int* mine[] = {&redMin_, &redMax_,   &greenMin_,      &greenMax_,      &blueMin_,       &blueMax_,
                 &hueAvg_, &hueRange_, &saturationMin_, &saturationMax_, &brightnessMin_, &brightnessMax_};
  // Paired with the array above by index, so a new setting must be added to both at the same
  // place.
  const int theirs[] = {o.redMin_,        o.redMax_,        o.greenMin_,      o.greenMax_,
                        o.blueMin_,       o.blueMax_,       o.hueAvg_,        o.hueRange_,
                        o.saturationMin_, o.saturationMax_, o.brightnessMin_, o.brightnessMax_};
  bool changed = false;
  for (size_t i = 0; i < std::size(mine); ++i) {
    changed |= *mine[i] != theirs[i];
    *mine[i] = theirs[i];
  }
  if (changed) Changed();
}

void TTarnimColorGradientColorNoise::Reset() {
  // A temporary gradient supplies the defaults, so they are stated just once, in the member
  // initialisers. This also resets strength, frequency, roughness and seed.
  TTarnimCustomColorGradient defaults;
  Assign(defaults.Color().Noise());
}

void TTarnimColorGradientOpacityNoise::Assign(const TTarnimColorGradientOpacityNoise& o) {
  if (&o == this) return;
  AssignBase(o);
  if (opacityMin_ == o.opacityMin_ && opacityMax_ == o.opacityMax_) return;
  opacityMin_ = o.opacityMin_;
  opacityMax_ = o.opacityMax_;
  Changed();
}

void TTarnimColorGradientOpacityNoise::Reset() {
  TTarnimCustomColorGradient defaults;
  Assign(defaults.Opacity().Noise());
}

// ------------------------------------------------------------- definitions

void TTarnimColorGradientDefinition::SetFrequency(int v) {
  v = Clamp(v, 1, 10);
  if (v == frequency_) return;
  frequency_ = v;
  gradient_->Changed(gcDefinition);
}

void TTarnimColorGradientDefinition::SetSmoothness(int v) {
  v = Clamp(v, 0, 256);
  if (v == smoothness_) return;
  smoothness_ = v;
  gradient_->Changed(gcDefinition);
}

void TTarnimColorGradientDefinition::AssignBase(const TTarnimColorGradientDefinition& o) {
  SetFrequency(o.frequency_);
  SetSmoothness(o.smoothness_);
  // Unconditional, so gcDefinition is reported even when both values were equal already.
  gradient_->Changed(gcDefinition);
}

void TTarnimColorGradientColor::SetMode(TTarnimColorGradientMode v) {
  // Any value other than tgmHSB, such as a number cast from outside the enum, falls back to RGB.
  if (v != tgmHSB) v = tgmRGB;
  if (v == mode_) return;
  mode_ = v;
  Gradient().Changed(gcDefinition);
}

void TTarnimColorGradientColor::Assign(const TTarnimColorGradientColor& o) {
  if (&o == this) return;
  // The key list opens a batch of its own inside this one; it stays silent, and all parts are
  // announced together at the end.
  Batch(Gradient(), [&] {
    AssignBase(o);
    keys_.Assign(o.keys_);
    SetMode(o.mode_);
    noise_.Assign(o.noise_);
  });
}

void TTarnimColorGradientOpacity::Assign(const TTarnimColorGradientOpacity& o) {
  if (&o == this) return;
  Batch(Gradient(), [&] {
    AssignBase(o);
    keys_.Assign(o.keys_);
    noise_.Assign(o.noise_);
  });
}

// ---------------------------------------------------------------- gradient

TTarnimCustomColorGradient::TTarnimCustomColorGradient(const std::vector<TColor>& colors)
    : color_(*this), opacity_(*this) {
  // Built inside a batch that nobody listens to yet.
  BeginUpdate();
  color_.Keys().SetFromArray(colors);
  opacity_.Keys().AddKey(0, kOpaqueKey);
  opacity_.Keys().AddKey(kGradientEnd, kOpaqueKey);
  // Lowers the counter without EndUpdate, so the sorting and flag clearing that Changed would do
  // follow by hand. Adding a second key requests a sort even if the order is right, and that
  // request must not outlive construction.
  --updateCount_;
  for (TTarnimGradientKeyList* list : {&color_.KeyList(), &opacity_.KeyList()})
    if (list->NeedsSort()) list->Sort();
  changeFlags_ = 0;
}

void TTarnimCustomColorGradient::Assign(const TTarnimCustomColorGradient& source) {
  if (&source == this) return;
  // Listeners, OnChange and the batch counter stay those of the target. Outside another batch this
  // notifies even if nothing differed.
  Batch(*this, [&] {
    SetName(source.name_);
    SetSeamless(source.seamless_);
    color_.Assign(source.color_);
    opacity_.Assign(source.opacity_);
  });
}

std::string CutGradientName(const std::string& name) {
  if (name.size() <= size_t(kGradientNameMax)) return name;
  // Cutting in front of a continuation byte would split a UTF-8 sequence
  // (at most three of them follow a lead byte).
  size_t n = size_t(kGradientNameMax);
  // name[n] is the first byte dropped. If a two-byte character occupies bytes 30 and 31, n steps
  // back to 30 and the whole character goes.
  for (int i = 0; i < 3 && n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80; ++i) --n;
  // Still a continuation byte after three steps means this is not valid UTF-8, so the cut returns
  // to the full 31 bytes.
  if ((uint8_t(name[n]) & 0xC0) == 0x80) n = size_t(kGradientNameMax);
  return name.substr(0, n);
}

void TTarnimCustomColorGradient::SetName(const std::string& value) {
  // Cut before comparing, so a long name that shortens to the current one is no change.
  std::string v = CutGradientName(value);
  if (v == name_) return;
  name_ = std::move(v);
  Changed(gcNameOrSeamless);
}

void TTarnimCustomColorGradient::SetSeamless(bool value) {
  if (value == seamless_) return;
  seamless_ = value;
  Changed(gcNameOrSeamless);
}

void TTarnimCustomColorGradient::EndUpdate() {
  // A surplus EndUpdate leaves the counter at 0 instead of going negative, but still notifies.
  if (updateCount_ > 0) --updateCount_;
  Changed(0);
}

void TTarnimCustomColorGradient::Changed(unsigned flags) {
  changeFlags_ |= flags;
  if (updateCount_ != 0) return;
  // Sorted before anyone is called, so that listeners find the keys in ascending position.
  for (TTarnimGradientKeyList* list : {&color_.KeyList(), &opacity_.KeyList()})
    if (list->NeedsSort()) list->Sort();
  // A listener that changes the gradient outside a batch starts a nested round at once, so it must
  // reach a state where it changes nothing more.
  if (OnChange) OnChange(*this);
  // By index: a listener may remove itself (or others) while being called.
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i].Callback(listeners_[i].Data, *this);
  changeFlags_ = 0;
}

void TTarnimCustomColorGradient::AddListener(TTarnimNotifyCallback callback, void* data) {
  // Duplicates are not filtered: a pair added twice is called twice, and one RemoveListener call
  // removes both. The data pointer is merely stored, so it must stay valid until removed.
  listeners_.push_back({callback, data});
}

void TTarnimCustomColorGradient::RemoveListener(TTarnimNotifyCallback callback, void* data) {
  // Runs backwards so that erasing an entry does not shift those still to be checked.
  for (size_t i = listeners_.size(); i-- > 0;)
    if (listeners_[i].Callback == callback && listeners_[i].Data == data)
      listeners_.erase(listeners_.begin() + i);
}

std::string GradientBaseName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // A leading dot is part of the name: ".sky" stays whole, while "a.b/sky.old.x" gives "sky.old".
  // The folder is removed first, so its dots do not count.
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}
