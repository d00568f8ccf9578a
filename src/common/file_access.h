#pragma once
// The one way the programs read and replace their files (pictures, GIFs,
// settings, tool settings, gradient files).
//
// Reading refuses what is not a regular file before it could block: a FIFO
// would wait for a writer forever, a device could be endless.
//
// Replacing writes the new contents into a temporary file beside the target,
// flushes it to disk and only then renames it over the target, so the name
// holds either the old file or the complete new one, never a part:
//   - a target that exists and is not a regular file (folder, FIFO, socket,
//     device) is refused and left alone;
//   - a symbolic link is written through: the file it names is replaced (or
//     created, for a dangling link) and the link stays;
//   - an existing file keeps its permission bits and, where allowed, its
//     owner; a new file gets 0666 less the umask, as any created file.
//
// Errors are short reasons without the file's name ("Not a regular file",
// "Permission denied", "Is a directory"); callers name the file.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

// Reason texts shared with callers that check before they read or write.
extern const char* const kNotRegularFile;  // "Not a regular file"

// A regular file open for reading: random access by offset, or a seekable
// std::istream from the start.
class TInputFile {
 public:
  TInputFile();
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // Opens fileName (links followed); anything but a regular file is refused
  // without being opened for reading. False with the reason otherwise.
  bool Open(const std::string& fileName, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  // The size when opened, in bytes.
  uint64_t Size() const { return size_; }
  // Reads up to n bytes from offset; fewer only at the end of the file or on
  // a read error, whose reason ReadError() then gives.
  size_t ReadAt(uint64_t offset, void* buffer, size_t n);
  const std::string& ReadError() const { return readError_; }
  // The whole file as a stream (created on first use, starting at offset 0).
  std::istream& Stream();

 private:
  class TStreamBuf;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string readError_;
  std::unique_ptr<TStreamBuf> buf_;
  std::unique_ptr<std::istream> stream_;
};

// Whole small files (settings, tool settings): false with the reason when
// the file is missing, not regular, larger than maxBytes or unreadable.
bool ReadRegularFile(const std::string& fileName, std::string& data, std::string& error,
                     uint64_t maxBytes = uint64_t(64) << 20);

// Writes the contents into the open temporary file; false with a reason to
// give up (the target then stays as it was).
using TFileWriter = std::function<bool(FILE* file, std::string& error)>;

// Replaces fileName as described at the top. On failure returns false with
// the reason; the old file is untouched and no temporary file is left.
bool WriteFileAtomically(const std::string& fileName, const TFileWriter& write, std::string& error);
bool WriteFileAtomically(const std::string& fileName, std::string_view data, std::string& error);

// The file a name finally stands for, links followed (a dangling link gives
// the name it points to). False with the reason when the links loop.
bool ResolveLinks(const std::string& fileName, std::string& resolved, std::string& error);
