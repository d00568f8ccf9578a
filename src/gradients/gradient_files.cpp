// Gradient files and streams: the gradient chunk "VQDD", the collection
// chunk "VQDC", the older fixed layout "VQD1", and key lists as "KEYS"
// chunks. Reads go into a copy that replaces the target only on success.
#include "gradients/gradient_files.h"

#include <cmath>
#include <cstring>

#include "common/file_access.h"
#include "gradients/gradient_color.h"
#include "gradients/gradient_library.h"

namespace {

// Nesting as written: VQDC holds COLD and GRDS, and GRDS holds the VQDD chunks. VQDD holds GDAT,
// CDEF and ODEF. CDEF holds CDAT, KEYS with CKEY records, and CNOI with CNDT; ODEF has the same
// shape with ODAT, OKEY, ONOI and ONDT. KEYS serves both halves, so the record id inside tells
// color from opacity.
constexpr TChunkId kVQDD = ChunkId("VQDD"), kVQDC = ChunkId("VQDC"), kVQD1 = ChunkId("VQD1"),
                   kGDAT = ChunkId("GDAT"), kCDEF = ChunkId("CDEF"), kCDAT = ChunkId("CDAT"),
                   kKEYS = ChunkId("KEYS"), kCKEY = ChunkId("CKEY"), kCNOI = ChunkId("CNOI"),
                   kCNDT = ChunkId("CNDT"), kODEF = ChunkId("ODEF"), kODAT = ChunkId("ODAT"),
                   kOKEY = ChunkId("OKEY"), kONOI = ChunkId("ONOI"), kONDT = ChunkId("ONDT"),
                   kCOLD = ChunkId("COLD"), kGRDS = ChunkId("GRDS");

// Bounds the key count of a "VQD1" stream before memory is taken for it.
constexpr int kOldMaxKeys = 10000;
constexpr int kOldPositionEnd = 4095;

// Being noreturn, it can end a switch branch or an if without a return after it.
[[noreturn]] void Invalid() { throw ETarnimGradientError(kGradientFileInvalid); }

// ---------------------------------------------------------------- writing

void WriteInts(TChunkOutput& out, TChunkId id, std::initializer_list<int32_t> values) {
  // Room for 16 values of 4 bytes, which the CNDT record fills exactly. Nothing checks the count,
  // so a longer list needs a larger buffer.
  uint8_t record[64];
  size_t n = 0;
  for (int32_t v : values) PutInt32(record + 4 * n++, v);
  WriteChunk(out, id, record, int32_t(4 * n));
}

// A length byte (0..31) and 31 character bytes, zero padded.
void PutName(uint8_t* at, const std::string& name) {
  // Cut before the length byte is written, so that byte and the copied characters agree and stay
  // inside the 32 byte field.
  const std::string cut = CutGradientName(name);
  std::memset(at, 0, 32);
  at[0] = uint8_t(cut.size());
  std::memcpy(at + 1, cut.data(), cut.size());
}

// A length byte above kGradientNameMax, say 200, counts as kGradientNameMax, so a damaged field
// cannot make the string run on into the bytes behind it.
std::string GetName(const uint8_t* at) {
  const size_t len = at[0] < kGradientNameMax ? at[0] : size_t(kGradientNameMax);
  return std::string(reinterpret_cast<const char*>(at + 1), len);
}

// Shared by both key kinds; value supplies the fourth integer. A record is position, 0, 0, value,
// and the readers take offsets 0 and 12. Two keys give 8 + 2 * (8 + 16) = 56 bytes, with 8 bytes
// of header per chunk.
template <typename List, typename Value>
void WriteKeys(TChunkOutput& out, const List& keys, TChunkId keyId, Value value) {
  const size_t keysAt = BeginChunk(out);
  for (int i = 0; i < keys.Count(); ++i)
    WriteInts(out, keyId, {keys.Items(i)->Position(), 0, 0, value(*keys.Items(i))});
  EndChunk(out, keysAt, kKEYS);
}

void WriteColorKeys(TChunkOutput& out, const TTarnimGradientColorKeyList& keys) {
  WriteKeys(out, keys, kCKEY, [](const TTarnimColorKey& k) { return int32_t(k.Color()); });
}

void WriteOpacityKeys(TChunkOutput& out, const TTarnimGradientOpacityKeyList& keys) {
  WriteKeys(out, keys, kOKEY, [](const TTarnimOpacityKey& k) { return int32_t(k.Opacity()); });
}

// What BeginChunk returns must go to the matching EndChunk, which is also where the id is given.
// Inner chunks are therefore closed before the one around them. The order of the values in each
// record is a contract with the Register functions and SetNoise below.
void WriteGradient(TChunkOutput& out, const TTarnimCustomColorGradient& g) {
  const size_t at = BeginChunk(out);
  uint8_t gdat[36];
  PutName(gdat, g.Name());
  // True is stored as -1, but reading accepts any nonzero value.
  PutInt32(gdat + 32, g.Seamless() ? -1 : 0);
  WriteChunk(out, kGDAT, gdat, sizeof gdat);

  const TTarnimColorGradientColor& c = g.Color();
  const size_t cdef = BeginChunk(out);
  // Mode goes out as the number of the enum value; the reader takes 1 as HSB and everything else
  // as RGB.
  WriteInts(out, kCDAT, {c.Frequency(), c.Smoothness(), int32_t(c.Mode())});
  WriteColorKeys(out, c.Keys());
  const size_t cnoi = BeginChunk(out);
  const TTarnimColorGradientColorNoise& cn = c.Noise();
  // Sixteen values, 64 bytes. SetNoise reads them back by index, so a value added or moved here
  // has to move there too.
  WriteInts(out, kCNDT,
            {cn.Strength(), cn.Frequency(), cn.Roughness(), cn.RandomKey(), cn.RedMin(), cn.RedMax(),
             cn.GreenMin(), cn.GreenMax(), cn.BlueMin(), cn.BlueMax(), cn.HueAvg(), cn.HueRange(),
             cn.SaturationMin(), cn.SaturationMax(), cn.BrightnessMin(), cn.BrightnessMax()});
  EndChunk(out, cnoi, kCNOI);
  EndChunk(out, cdef, kCDEF);

  const TTarnimColorGradientOpacity& o = g.Opacity();
  const size_t odef = BeginChunk(out);
  // Opacity has no mode, hence 8 bytes against the 12 of CDAT.
  WriteInts(out, kODAT, {o.Frequency(), o.Smoothness()});
  WriteOpacityKeys(out, o.Keys());
  const size_t onoi = BeginChunk(out);
  const TTarnimColorGradientOpacityNoise& on = o.Noise();
  WriteInts(
      out, kONDT,
      {on.Strength(), on.Frequency(), on.Roughness(), on.RandomKey(), on.OpacityMin(), on.OpacityMax()});
  EndChunk(out, onoi, kONOI);
  EndChunk(out, odef, kODEF);
  EndChunk(out, at, kVQDD);
}

// ---------------------------------------------------------------- reading

// The values of a record are stored through the setters, so values outside
// a property's range are clamped as any assignment would be.
void SetNoise(TTarnimColorGradientColorNoise& n, std::span<const uint8_t> r) {
  // v(i) reads the integer at byte 4 * i without a bounds check. The last one, v(15), covers bytes
  // 60 to 63, which is why CNDT is registered with 64 bytes.
  auto v = [&](int i) { return GetInt32(r.data() + 4 * i); };
  n.SetStrength(v(0)), n.SetFrequency(v(1)), n.SetRoughness(v(2)), n.SetRandomKey(v(3));
  n.SetRedMin(v(4)), n.SetRedMax(v(5)), n.SetGreenMin(v(6)), n.SetGreenMax(v(7));
  n.SetBlueMin(v(8)), n.SetBlueMax(v(9)), n.SetHueAvg(v(10)), n.SetHueRange(v(11));
  n.SetSaturationMin(v(12)), n.SetSaturationMax(v(13)), n.SetBrightnessMin(v(14)), n.SetBrightnessMax(v(15));
}

// Chosen by the noise type in the ONDT handler. v(5) ends at byte 23, matching the 24 bytes
// registered there.
void SetNoise(TTarnimColorGradientOpacityNoise& n, std::span<const uint8_t> r) {
  auto v = [&](int i) { return GetInt32(r.data() + 4 * i); };
  n.SetStrength(v(0)), n.SetFrequency(v(1)), n.SetRoughness(v(2)), n.SetRandomKey(v(3));
  n.SetOpacityMin(v(4)), n.SetOpacityMax(v(5));
}

// Clears at once, then leaves a handler that adds one key per CKEY record while the chunk is read.
// The handler refers to the caller's list, which must outlive the reading.
void RegisterColorKeys(TTarnimContainerChunkReader& r, TTarnimGradientColorKeyList& keys) {
  keys.Clear();  // a "KEYS" chunk replaces the whole list, also when empty
  r.RegisterRecord(kCKEY, 16, false, [&keys](TChunkId, std::span<const uint8_t> rec) {
    // The two integers at offsets 4 and 8, written as 0, are skipped.
    keys.AddKey(GetInt32(rec.data()), TColor(GetInt32(rec.data() + 12)));
    return true;
  });
}

void RegisterOpacityKeys(TTarnimContainerChunkReader& r, TTarnimGradientOpacityKeyList& keys) {
  keys.Clear();
  r.RegisterRecord(kOKEY, 16, false, [&keys](TChunkId, std::span<const uint8_t> rec) {
    keys.AddKey(GetInt32(rec.data()), GetInt32(rec.data() + 12));
    return true;
  });
}

// Sets up handlers only; the values arrive later, during ReadChunk. The lambdas refer to the
// gradient's own part, not to a local of this function, so they still work after it has returned.
// Nested containers get their handlers when their callback is run with a reader for their
// children.
void RegisterColorDefinition(TTarnimContainerChunkReader& r, TTarnimColorGradientColor& c) {
  r.RegisterRecord(kCDAT, 12, true, [&c](TChunkId, std::span<const uint8_t> rec) {
    c.SetFrequency(GetInt32(rec.data()));
    c.SetSmoothness(GetInt32(rec.data() + 4));
    c.SetMode(GetInt32(rec.data() + 8) == 1 ? tgmHSB : tgmRGB);
    return true;
  });
  r.RegisterContainer(kKEYS, true, [&c](TTarnimContainerChunkReader& k) { RegisterColorKeys(k, c.Keys()); });
  r.RegisterContainer(kCNOI, true, [&c](TTarnimContainerChunkReader& n) {
    n.RegisterRecord(kCNDT, 64, true, [&c](TChunkId, std::span<const uint8_t> rec) {
      SetNoise(c.Noise(), rec);
      return true;
    });
  });
}

void RegisterOpacityDefinition(TTarnimContainerChunkReader& r, TTarnimColorGradientOpacity& o) {
  r.RegisterRecord(kODAT, 8, true, [&o](TChunkId, std::span<const uint8_t> rec) {
    o.SetFrequency(GetInt32(rec.data()));
    o.SetSmoothness(GetInt32(rec.data() + 4));
    return true;
  });
  // The same KEYS id as in the color half, but here its records go to the opacity list.
  r.RegisterContainer(kKEYS, true,
                      [&o](TTarnimContainerChunkReader& k) { RegisterOpacityKeys(k, o.Keys()); });
  r.RegisterContainer(kONOI, true, [&o](TTarnimContainerChunkReader& n) {
    n.RegisterRecord(kONDT, 24, true, [&o](TChunkId, std::span<const uint8_t> rec) {
      SetNoise(o.Noise(), rec);
      return true;
    });
  });
}

// The children of a "VQDD" chunk, read into g.
void RegisterGradient(TTarnimContainerChunkReader& r, TTarnimCustomColorGradient& g) {
  // 32 bytes of name field, then the seamless flag at offset 32.
  r.RegisterRecord(kGDAT, 36, true, [&g](TChunkId, std::span<const uint8_t> rec) {
    g.SetName(GetName(rec.data()));
    g.SetSeamless(GetInt32(rec.data() + 32) != 0);
    return true;
  });
  r.RegisterContainer(kCDEF, true,
                      [&g](TTarnimContainerChunkReader& c) { RegisterColorDefinition(c, g.Color()); });
  r.RegisterContainer(kODEF, true,
                      [&g](TTarnimContainerChunkReader& o) { RegisterOpacityDefinition(o, g.Opacity()); });
}

// The first four bytes of the input, which is left where it was.
TChunkId PeekId(TChunkInput& in) {
  // Input with fewer than four bytes left is rejected here. The position is put back because the
  // format readers consume the id themselves.
  uint8_t id[4];
  const uint64_t at = in.Position();
  if (!in.ReadExact(id, 4)) Invalid();
  in.Seek(at);
  return TChunkId(GetInt32(id));
}

// Gradients read in one go are notified once at the end, which also sorts
// their keys once instead of after every key.
class TBatches {
 public:
  // Runs when an exception leaves the reader too, so BeginUpdate and EndUpdate stay paired. The
  // gradients are held by address and must still exist at this point.
  ~TBatches() {
    for (TTarnimCustomColorGradient* g : open_) g->EndUpdate();
  }
  void Open(TTarnimCustomColorGradient& g) {
    g.BeginUpdate();
    open_.push_back(&g);
  }

 private:
  std::vector<TTarnimCustomColorGradient*> open_;
};

// May leave g half filled when it throws, so callers pass a copy or a scratch gradient. The batch
// is declared before the reader and so ends after it.
void ReadGradientChunk(TChunkInput& in, TTarnimCustomColorGradient& g) {
  TBatches batch;
  batch.Open(g);
  TTarnimContainerChunkReader reader;
  RegisterGradient(reader, g);
  if (!reader.ReadChunk(in, kVQDD)) Invalid();
}

int32_t ReadInt(TChunkInput& in) {
  uint8_t b[4];
  if (!in.ReadExact(b, 4)) Invalid();
  return GetInt32(b);
}

// Layout: id, count n, n positions, then n colors. g arrives as a copy of the target, so whatever
// this layout cannot express (name, seamless, mode, noise, frequency, smoothness) is reset first;
// otherwise the target's old settings would survive the load.
void ReadOldFormat(TChunkInput& in, TTarnimCustomColorGradient& g) {
  TBatches batch;
  batch.Open(g);
  g.SetName({});
  g.SetSeamless(false);
  TTarnimColorGradientColor& c = g.Color();
  c.Keys().Clear();
  c.Noise().Reset();
  c.SetMode(tgmRGB), c.SetFrequency(1), c.SetSmoothness(0);
  TTarnimColorGradientOpacity& o = g.Opacity();
  o.Keys().Clear();
  o.Noise().Reset();
  o.SetFrequency(1), o.SetSmoothness(0);

  if (TChunkId(ReadInt(in)) != kVQD1) Invalid();
  const int n = ReadInt(in);
  // Checked before the vectors are sized. The test for a negative n must come before the cast,
  // which would turn it into a huge number. Each key takes 4 bytes of position and 4 of color, so
  // n = 3 needs 24 more bytes.
  if (n < 0 || n > kOldMaxKeys || in.Remaining() < uint64_t(n) * 8) Invalid();
  std::vector<int32_t> positions(static_cast<size_t>(n)), colors(static_cast<size_t>(n));
  for (int32_t& p : positions) p = ReadInt(in);
  for (int32_t& v : colors) v = ReadInt(in);
  for (int i = 0; i < n; ++i) {
    const uint32_t v = uint32_t(colors[size_t(i)]);
    // Rescales the old range: 0 stays 0 and 4095 becomes kGradientEnd.
    const int position = MulDiv(positions[size_t(i)], kGradientEnd, kOldPositionEnd);
    c.Keys().AddKey(position, v & 0xFFFFFF);
    // The top byte is transparency, turned round and scaled to 0..256: 0 gives 256, 255 gives 0.
    // For 0x80FF0000 the color is 0xFF0000 and the opacity (255 - 128) * 256 / 255 = 127.5 less a
    // little, so 127.
    o.Keys().AddKey(position, int(std::nearbyint((255 - int(v >> 24)) * 256 / 255.0)));
  }
  // Every old key yields an opacity key, even when opacity never varies. If all are equal, they
  // shrink to one key at each end: three keys of 256 become two. With no keys, same starts false
  // and Items(0) is not touched.
  TTarnimGradientOpacityKeyList& ok = o.Keys();
  bool same = ok.Count() > 0;
  for (int i = 1; same && i < ok.Count(); ++i) same = ok.Items(i)->Opacity() == ok.Items(0)->Opacity();
  if (same) {
    // Taken out before Clear, which removes the key it is read from.
    const int opacity = ok.Items(0)->Opacity();
    ok.Clear();
    ok.AddKey(0, opacity);
    ok.AddKey(kGradientEnd, opacity);
  }
}

// The collection chunk into `into` (items appended, name set).
void ReadCollectionChunk(TChunkInput& in, TTarnimColorGradientCollection& into) {
  // Declared before the reader, so all gradients stay in their batch until reading has ended. The
  // addresses kept in it hold while items are added, because the collection owns its items through
  // pointers.
  TBatches batches;
  TTarnimContainerChunkReader reader;
  reader.RegisterRecord(kCOLD, 32, true, [&into](TChunkId, std::span<const uint8_t> rec) {
    into.SetName(GetName(rec.data()));
    return true;
  });
  reader.RegisterContainer(kGRDS, true, [&](TTarnimContainerChunkReader& grds) {
    // Runs for each gradient chunk in file order. The fresh item is put into its batch before
    // RegisterGradient, so reading its fields falls inside the batch.
    grds.RegisterContainer(kVQDD, false, [&](TTarnimContainerChunkReader& vqdd) {
      TTarnimColorGradient& g = into.Add()->Gradient();
      batches.Open(g);
      RegisterGradient(vqdd, g);
    });
  });
  if (!reader.ReadChunk(in, kVQDC)) Invalid();
}

}  // namespace

const char* const kGradientFileInvalid = "The color gradient file is not valid.";

std::string GradientIndexMissingMessage(int index) {
  return "The gradient list does not contain a gradient with index " + std::to_string(index) + ".";
}

void WriteGradientFile(const std::string& fileName, const TChunkOutput& bytes) {
  std::string error;
  if (!WriteFileAtomically(
          fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
    throw ETarnimGradientError("Cannot create file \"" + fileName + "\". " + error);
}

// ---------------------------------------------------------------- gradient

void TTarnimCustomColorGradient::SaveToStream(std::vector<uint8_t>& out) const { WriteGradient(out, *this); }

// The id at the current position picks the reader; index matters only for a collection. Each
// branch fills copy, and the single Assign at the end is the first change to this gradient.
void TTarnimCustomColorGradient::LoadFromStream(TChunkInput& in, int index) {
  TTarnimColorGradient copy;
  copy.Assign(*this);
  switch (PeekId(in)) {
    case kVQDD:
      ReadGradientChunk(in, copy);
      break;
    case kVQD1:
      ReadOldFormat(in, copy);
      break;
    case kVQDC: {
      TTarnimColorGradientList list;
      list.Items().LoadFromStream(in);
      // An index out of range falls back to the first gradient, so the missing index error arises
      // only for an empty collection and then names index 0.
      if (index < 0 || index >= list.Items().Count()) index = 0;
      const TTarnimColorGradientItem* item = list.Items().Items(index);
      if (!item) throw ETarnimGradientError(GradientIndexMissingMessage(index));
      // Copied while list is still alive; its items go with it at the end of this block.
      copy.Assign(item->Gradient());
      break;
    }
    default:
      Invalid();
  }
  Assign(copy);
}

void TTarnimCustomColorGradient::LoadFromBytes(std::span<const uint8_t> bytes, int index) {
  TMemoryInput in(bytes);
  LoadFromStream(in, index);
}

void TTarnimCustomColorGradient::SaveToFile(const std::string& fileName) {
  // Named before the bytes are built, so the name is part of the file. The gradient keeps it even
  // if writing fails.
  if (name_.empty()) SetName(GradientBaseName(fileName));
  TChunkOutput bytes;
  SaveToStream(bytes);
  WriteGradientFile(fileName, bytes);
}

void TTarnimCustomColorGradient::LoadFromFile(const std::string& fileName, int index) {
  TFileInput in(fileName);
  LoadFromStream(in, index);
  // Applies whenever the data brought no name. That includes each "VQD1" file, since ReadOldFormat
  // empties the name.
  if (name_.empty()) SetName(GradientBaseName(fileName));
}

// ---------------------------------------------------------------- key data

void SaveKeyData(const TTarnimGradientKeyList& keys, TChunkOutput& out) {
  // There are two kinds of list here: whatever is not a color list is cast to an opacity list
  // unchecked. A third kind would need its own branch.
  if (auto* c = dynamic_cast<const TTarnimGradientColorKeyList*>(&keys))
    WriteColorKeys(out, *c);
  else
    WriteOpacityKeys(out, static_cast<const TTarnimGradientOpacityKeyList&>(keys));
}

void LoadKeyData(TTarnimGradientKeyList& keys, TChunkInput& in) {
  // Read into a scratch gradient, so a bad chunk leaves the keys as they were.
  TTarnimColorGradient scratch;
  // Declared after scratch, so it is destroyed first and its EndUpdate still finds the gradient.
  TBatches batch;
  batch.Open(scratch);
  TTarnimContainerChunkReader reader;
  // Both kinds are read; a record of the other kind than the list's is ignored.
  RegisterColorKeys(reader, scratch.Color().Keys());
  // Both calls also clear the scratch lists' initial keys. A chunk holding only records of the
  // other kind therefore hands an empty list to Assign.
  RegisterOpacityKeys(reader, scratch.Opacity().Keys());
  if (!reader.ReadChunk(in, kKEYS)) Invalid();
  if (auto* colors = dynamic_cast<TTarnimGradientColorKeyList*>(&keys))
    colors->Assign(scratch.Color().Keys());
  else
    static_cast<TTarnimGradientOpacityKeyList&>(keys).Assign(scratch.Opacity().Keys());
}

// ---------------------------------------------------------------- collection

void TTarnimColorGradientCollection::SaveToStream(TChunkOutput& out) {
  const size_t at = BeginChunk(out);
  uint8_t cold[32];
  PutName(cold, name_);
  WriteChunk(out, kCOLD, cold, sizeof cold);
  const size_t grds = BeginChunk(out);
  for (const auto& item : items_) WriteGradient(out, item->Gradient());
  EndChunk(out, grds, kGRDS);
  EndChunk(out, at, kVQDC);
  Modified = false;
}

// The items are built in a separate collection without an OnUpdate handler, so nobody is told of
// the steps and a throw leaves this one alone. withName stays false for a single gradient, which
// keeps the collection's present name.
void TTarnimColorGradientCollection::LoadFromStream(TChunkInput& in, const std::string& singleName) {
  TTarnimColorGradientCollection read;
  const TChunkId id = PeekId(in);
  bool withName = false;
  if (id == kVQDD || id == kVQD1) {
    TTarnimColorGradient& g = read.Add()->Gradient();
    g.LoadFromStream(in, 0);
    // An old format gradient always gets here without a name. With the default singleName it stays
    // unnamed.
    if (g.Name().empty()) g.SetName(singleName);
  } else if (id == kVQDC) {
    ReadCollectionChunk(in, read);
    withName = true;
  } else {
    Invalid();
  }
  TakeFrom(read, withName);
  // Must follow TakeFrom, whose change notice sets Modified.
  Modified = false;
}

void TTarnimColorGradientCollection::SaveToFile(const std::string& fileName) {
  // Comes before SaveToStream so the name is in the bytes, and so the Modified flag set by the
  // renaming is cleared there.
  if (name_.empty()) SetName(GradientBaseName(fileName));
  TChunkOutput bytes;
  SaveToStream(bytes);
  WriteGradientFile(fileName, bytes);
}

void TTarnimColorGradientCollection::LoadFromFile(const std::string& fileName) {
  TFileInput in(fileName);
  // The base name is for the gradient of a single gradient file; it does not become the
  // collection's name.
  LoadFromStream(in, GradientBaseName(fileName));
}
