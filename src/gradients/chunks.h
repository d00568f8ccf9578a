#pragma once
// The chunk container of gradient files: an 8-byte header (four identifier
// characters, a signed 32-bit little-endian size) and the content, either a
// record of fixed layout or a sequence of chunks that fills it exactly.
//
// Readers distrust their input: every size is checked against what the
// parent and the input still hold before anything is read or skipped, and
// nothing is allocated from a size field (records are as large as their
// definition says, text grows with the bytes that actually arrive).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TInputFile;

// A chunk identifier: its four characters in reading order, as a number.
using TChunkId = uint32_t;
constexpr TChunkId ChunkId(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}
std::string ChunkIdText(TChunkId id);

// ---------------------------------------------------------------- input

// A seekable source of bytes with a known end.
class TChunkInput {
 public:
  virtual ~TChunkInput() = default;
  // Reads up to count bytes; returns how many were read.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual uint64_t Position() const = 0;
  virtual uint64_t Size() const = 0;
  virtual void Seek(uint64_t position) = 0;  // at most Size()
  uint64_t Remaining() const { return Size() - Position(); }
  // Moves count bytes on; false (and at the end) when fewer remain.
  bool Skip(uint64_t count);
  bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }
};

class TMemoryInput : public TChunkInput {
 public:
  explicit TMemoryInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Read(void* buffer, size_t count) override;
  uint64_t Position() const override { return pos_; }
  uint64_t Size() const override { return bytes_.size(); }
  void Seek(uint64_t position) override {
    pos_ = position < bytes_.size() ? size_t(position) : bytes_.size();
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// A file opened for reading (others may read it too).
class TFileInput : public TChunkInput {
 public:
  // Throws ETarnimGradientError "Cannot open file "NAME". REASON" when the
  // file cannot be opened or is not a regular file (refused before opening,
  // so a FIFO cannot block).
  explicit TFileInput(const std::string& fileName);
  ~TFileInput() override;
  size_t Read(void* buffer, size_t count) override;
  uint64_t Position() const override { return pos_; }
  uint64_t Size() const override;
  void Seek(uint64_t position) override { pos_ = position < Size() ? position : Size(); }

 private:
  std::unique_ptr<TInputFile> file_;
  uint64_t pos_ = 0;
};

// Bytes [start, start + count) of another input, as an input of its own.
class TLimitedInput : public TChunkInput {
 public:
  TLimitedInput(TChunkInput& base, uint64_t count);
  size_t Read(void* buffer, size_t count) override;
  uint64_t Position() const override { return base_.Position() - start_; }
  uint64_t Size() const override { return size_; }
  void Seek(uint64_t position) override { base_.Seek(start_ + (position < size_ ? position : size_)); }

 private:
  TChunkInput& base_;
  uint64_t start_, size_;
};

// ---------------------------------------------------------------- writing

// Chunks are written into memory; files are written from the finished bytes.
using TChunkOutput = std::vector<uint8_t>;

// Header (id, size) and the size bytes of data. True when written (always,
// into memory, unless size is negative).
bool WriteChunk(TChunkOutput& out, TChunkId id, const void* data, int32_t size);
// Reserves a header and returns where it starts.
size_t BeginChunk(TChunkOutput& out);
// Writes the reserved header: its size is everything written since.
void EndChunk(TChunkOutput& out, size_t start, TChunkId id);
// Little-endian integers for records.
void PutInt32(uint8_t* at, int32_t v);
int32_t GetInt32(const uint8_t* at);

// ---------------------------------------------------------------- reading

class TTarnimContainerChunkReader;

// A record's callback gets the identifier and the record, completed with
// zeros or cut to the registered size; false reports failure.
using TChunkRecordCallback = std::function<bool(TChunkId id, std::span<const uint8_t> record)>;
// Registers the children of a container that was just met.
using TChunkRegisterCallback = std::function<void(TTarnimContainerChunkReader& reader)>;
using TChunkTextCallback = std::function<bool(TChunkId id, const std::string& text)>;
// Gets the content as an input of its own; what it leaves unread is skipped.
using TChunkStreamCallback = std::function<bool(TChunkId id, TChunkInput& content)>;

// What a container knows about one kind of child.
class TTarnimChunkDefinition {
 public:
  TTarnimChunkDefinition(TChunkId id, bool single) : Id(id), Single(single) {}
  virtual ~TTarnimChunkDefinition() = default;
  // Reads `size` content bytes (size <= what the input holds is not yet
  // checked); false on failure.
  virtual bool ReadContent(TChunkInput& in, uint64_t size) = 0;
  const TChunkId Id;
  const bool Single;  // a second chunk of this kind in one container is skipped
  bool Used = false;
};

// A record of fixed size handed to a callback.
class TTarnimDataChunkDefinition : public TTarnimChunkDefinition {
 public:
  TTarnimDataChunkDefinition(TChunkId id, size_t size, bool single, TChunkRecordCallback callback)
      : TTarnimChunkDefinition(id, single), size_(size), callback_(std::move(callback)) {}
  bool ReadContent(TChunkInput& in, uint64_t size) override;

 private:
  size_t size_;
  TChunkRecordCallback callback_;
};

// A record read straight into a buffer of the caller.
class TTarnimStructChunkDefinition : public TTarnimChunkDefinition {
 public:
  TTarnimStructChunkDefinition(TChunkId id, std::span<uint8_t> buffer, bool single)
      : TTarnimChunkDefinition(id, single), buffer_(buffer) {}
  bool ReadContent(TChunkInput& in, uint64_t size) override;

 private:
  std::span<uint8_t> buffer_;
};

// Text of any length (as long as the input really holds it).
class TTarnimTextChunkDefinition : public TTarnimChunkDefinition {
 public:
  TTarnimTextChunkDefinition(TChunkId id, bool single, TChunkTextCallback callback)
      : TTarnimChunkDefinition(id, single), callback_(std::move(callback)) {}
  bool ReadContent(TChunkInput& in, uint64_t size) override;

 private:
  TChunkTextCallback callback_;
};

class TTarnimStreamChunkDefinition : public TTarnimChunkDefinition {
 public:
  TTarnimStreamChunkDefinition(TChunkId id, bool single, TChunkStreamCallback callback)
      : TTarnimChunkDefinition(id, single), callback_(std::move(callback)) {}
  bool ReadContent(TChunkInput& in, uint64_t size) override;

 private:
  TChunkStreamCallback callback_;
};

// A container: when met, a new reader is made and the callback registers its
// children before the content is read.
class TTarnimContainerChunkDefinition : public TTarnimChunkDefinition {
 public:
  TTarnimContainerChunkDefinition(TChunkId id, bool single, TChunkRegisterCallback callback)
      : TTarnimChunkDefinition(id, single), callback_(std::move(callback)) {}
  bool ReadContent(TChunkInput& in, uint64_t size) override;

 private:
  TChunkRegisterCallback callback_;
};

// Reads one chunk: its header, then its content.
class TTarnimChunkReader {
 public:
  virtual ~TTarnimChunkReader() = default;
  // True when a whole chunk with this identifier was read successfully.
  bool ReadChunk(TChunkInput& in, TChunkId expected);
  virtual bool ReadContent(TChunkInput& in, int64_t size) = 0;
};

// The content is a sequence of chunks; children are looked up among the
// registered definitions (an identifier registered twice keeps the first),
// unknown ones are skipped.
class TTarnimCustomContainerChunkReader : public TTarnimChunkReader {
 public:
  bool ReadContent(TChunkInput& in, int64_t size) override;
  void Register(std::unique_ptr<TTarnimChunkDefinition> definition);

 private:
  std::map<TChunkId, std::unique_ptr<TTarnimChunkDefinition>> children_;
};

class TTarnimContainerChunkReader : public TTarnimCustomContainerChunkReader {
 public:
  void RegisterRecord(TChunkId id, size_t size, bool single, TChunkRecordCallback callback);
  void RegisterStruct(TChunkId id, std::span<uint8_t> buffer, bool single);
  void RegisterText(TChunkId id, bool single, TChunkTextCallback callback);
  void RegisterStream(TChunkId id, bool single, TChunkStreamCallback callback);
  void RegisterContainer(TChunkId id, bool single, TChunkRegisterCallback callback);
};

// A reader for one chunk that is itself a record (the definition's
// procedure applied to a top-level chunk).
class TTarnimDataChunkReader : public TTarnimChunkReader {
 public:
  TTarnimDataChunkReader(size_t size, TChunkRecordCallback callback)
      : def_(0, size, false, std::move(callback)) {}
  bool ReadContent(TChunkInput& in, int64_t size) override;

 private:
  TTarnimDataChunkDefinition def_;
};
