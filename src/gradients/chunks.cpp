/*
 * Reads and writes nested chunks, each an 8-byte header of id and signed content size, both
 * little-endian, followed by the content. ReadChunk checks the outer header and passes the content
 * to ReadContent; a container looks up the id of each child in children_ and hands its content to
 * the definition registered there, which may be a container again. All levels share one input
 * position, so a successful ReadContent must leave it right behind its content. Writing appends to
 * a byte buffer, with WriteChunk for known content or BeginChunk and EndChunk around content of
 * unknown size.
 */
#include "gradients/chunks.h"

#include <cstring>

#include "common/file_access.h"
#include "gradients/gradient.h"

// The lowest byte of the id is the first character, matching the byte order in the file.
std::string ChunkIdText(TChunkId id) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((id >> (8 * i)) & 255);
  return s;
}

// ---------------------------------------------------------------- input

bool TChunkInput::Skip(uint64_t count) {
  const uint64_t left = Remaining();
  // Skipping too far still moves to the end: with 5 bytes left, Skip(8) advances by 5 and returns
  // false.
  if (count > left) {
    Seek(Size());
    return false;
  }
  Seek(Position() + count);
  return true;
}

size_t TMemoryInput::Read(void* buffer, size_t count) {
  // The difference is unsigned, so pos_ must not lie beyond the end.
  const size_t n = count < bytes_.size() - pos_ ? count : bytes_.size() - pos_;
  if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

// Failure to open throws, whereas the read functions report theirs through the result.
TFileInput::TFileInput(const std::string& fileName) : file_(std::make_unique<TInputFile>()) {
  std::string error;
  if (!file_->Open(fileName, error))
    throw ETarnimGradientError("Cannot open file \"" + fileName + "\". " + error);
}

TFileInput::~TFileInput() = default;

uint64_t TFileInput::Size() const { return file_->Size(); }

size_t TFileInput::Read(void* buffer, size_t count) {
  const size_t n = file_->ReadAt(pos_, buffer, count);
  pos_ += n;
  return n;
}

// The window begins at the base's current position and is cut to what the base still holds.
TLimitedInput::TLimitedInput(TChunkInput& base, uint64_t count)
    : base_(base), start_(base.Position()), size_(count < base.Remaining() ? count : base.Remaining()) {}

size_t TLimitedInput::Read(void* buffer, size_t count) {
  const uint64_t left = Remaining();
  return base_.Read(buffer, count < left ? count : size_t(left));
}

// ---------------------------------------------------------------- writing

void PutInt32(uint8_t* at, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* at) {
  return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

namespace {
void PutHeader(uint8_t* at, TChunkId id, int32_t size) {
  PutInt32(at, int32_t(id));
  PutInt32(at + 4, size);
}
}  // namespace

bool WriteChunk(TChunkOutput& out, TChunkId id, const void* data, int32_t size) {
  // The header stores a signed size; a negative one is refused before anything is appended.
  if (size < 0) return false;
  const size_t at = out.size();
  out.resize(at + 8 + size_t(size));
  PutHeader(out.data() + at, id, size);
  if (size) std::memcpy(out.data() + at + 8, data, size_t(size));
  return true;
}

// Reserves the header and returns its offset, not a pointer, because later appends may move the
// buffer.
size_t BeginChunk(TChunkOutput& out) {
  const size_t at = out.size();
  out.resize(at + 8);
  return at;
}

// The size covers all that was appended after the header, nested chunks included: start 0 with 20
// bytes in the buffer gives 12.
void EndChunk(TChunkOutput& out, size_t start, TChunkId id) {
  PutHeader(out.data() + start, id, int32_t(out.size() - start - 8));
}

// ---------------------------------------------------------------- reading

namespace {

// Reads a record of `size` content bytes into `record`: shorter content is
// completed with zeros, longer content cut and the rest skipped.
bool ReadRecord(TChunkInput& in, uint64_t size, std::span<uint8_t> record) {
  const size_t z = record.size();
  if (size < z) {
    if (!in.ReadExact(record.data(), size_t(size))) return false;
    std::memset(record.data() + size, 0, z - size_t(size));
    return true;
  }
  return in.ReadExact(record.data(), z) && in.Skip(size - z);
}

}  // namespace

bool TTarnimDataChunkDefinition::ReadContent(TChunkInput& in, uint64_t size) {
  // The callback gets exactly size_ bytes whatever the file holds: with size_ 16 and 12 bytes of
  // content, the last 4 are zero.
  std::vector<uint8_t> record(size_);
  return ReadRecord(in, size, record) && (!callback_ || callback_(Id, record));
}

bool TTarnimStructChunkDefinition::ReadContent(TChunkInput& in, uint64_t size) {
  return ReadRecord(in, size, buffer_);
}

bool TTarnimTextChunkDefinition::ReadContent(TChunkInput& in, uint64_t size) {
  if (size > in.Remaining()) return false;
  std::string text;
  char block[4096];
  // Reads in blocks, so 10000 bytes arrive as 4096, 4096 and 1808.
  for (uint64_t left = size; left > 0;) {
    const size_t n = left < sizeof block ? size_t(left) : sizeof block;
    if (!in.ReadExact(block, n)) return false;
    text.append(block, n);
    left -= n;
  }
  return !callback_ || callback_(Id, text);
}

bool TTarnimStreamChunkDefinition::ReadContent(TChunkInput& in, uint64_t size) {
  if (size > in.Remaining()) return false;
  // Fixed before the callback runs, since the callback may read only part of the content; the Seek
  // below then puts the input behind the chunk in any case.
  const uint64_t end = in.Position() + size;
  TLimitedInput content(in, size);
  const bool ok = !callback_ || callback_(Id, content);
  in.Seek(end);
  return ok;
}

bool TTarnimContainerChunkDefinition::ReadContent(TChunkInput& in, uint64_t size) {
  TTarnimContainerChunkReader reader;
  if (callback_) callback_(reader);
  return reader.ReadContent(in, int64_t(size));
}

bool TTarnimChunkReader::ReadChunk(TChunkInput& in, TChunkId expected) {
  uint8_t header[8];
  if (!in.ReadExact(header, 8)) return false;
  if (TChunkId(GetInt32(header)) != expected) return false;
  // The size is passed on with its sign, and both kinds of reader here turn a negative one into
  // false.
  return ReadContent(in, GetInt32(header + 4));
}

void TTarnimCustomContainerChunkReader::Register(std::unique_ptr<TTarnimChunkDefinition> definition) {
  children_.emplace(definition->Id, std::move(definition));  // a second registration is ignored
}

bool TTarnimCustomContainerChunkReader::ReadContent(TChunkInput& in, int64_t size) {
  int64_t s = size;
  // s counts the container's bytes not yet consumed, headers included.
  while (s > 0) {
    if (s < 8) {
      in.Skip(uint64_t(s));
      return false;
    }
    uint8_t header[8];
    if (!in.ReadExact(header, 8)) return false;
    s -= 8;
    const TChunkId id = TChunkId(GetInt32(header));
    const int32_t chunkSize = GetInt32(header + 4);
    // A child may not reach past its container: with 20 bytes, the first header leaves 12, so a
    // child size of 13 skips those 12 and fails.
    if (chunkSize < 0 || chunkSize > s) {
      in.Skip(uint64_t(s));
      return false;
    }
    // Content the input does not hold makes the chunk unreadable, whether it
    // is read or skipped.
    if (uint64_t(chunkSize) > in.Remaining()) return false;
    const auto child = children_.find(id);
    // Unknown ids are skipped without an error, and of repeated Single chunks only the first is
    // read.
    if (child == children_.end() || (child->second->Single && child->second->Used)) {
      if (!in.Skip(uint64_t(chunkSize))) return false;
    } else {
      // Not reset here, so a reader used for a second container would skip its Single chunks.
      child->second->Used = true;
      if (!child->second->ReadContent(in, uint64_t(chunkSize))) return false;
    }
    s -= chunkSize;
  }
  // An empty container succeeds; a negative size bypasses the loop and fails here.
  return s == 0;
}

void TTarnimContainerChunkReader::RegisterRecord(TChunkId id, size_t size, bool single,
                                                 TChunkRecordCallback callback) {
  Register(std::make_unique<TTarnimDataChunkDefinition>(id, size, single, std::move(callback)));
}

void TTarnimContainerChunkReader::RegisterStruct(TChunkId id, std::span<uint8_t> buffer, bool single) {
  Register(std::make_unique<TTarnimStructChunkDefinition>(id, buffer, single));
}

void TTarnimContainerChunkReader::RegisterText(TChunkId id, bool single, TChunkTextCallback callback) {
  Register(std::make_unique<TTarnimTextChunkDefinition>(id, single, std::move(callback)));
}

void TTarnimContainerChunkReader::RegisterStream(TChunkId id, bool single, TChunkStreamCallback callback) {
  Register(std::make_unique<TTarnimStreamChunkDefinition>(id, single, std::move(callback)));
}

void TTarnimContainerChunkReader::RegisterContainer(TChunkId id, bool single,
                                                    TChunkRegisterCallback callback) {
  Register(std::make_unique<TTarnimContainerChunkDefinition>(id, single, std::move(callback)));
}

bool TTarnimDataChunkReader::ReadContent(TChunkInput& in, int64_t size) {
  return size >= 0 && def_.ReadContent(in, uint64_t(size));
}
