/*
 * Reads regular files by offset or as a stream, and replaces files so that their name shows either
 * the old content or the complete new one. TInputFile owns the descriptor; its stream buffer and
 * ReadRegularFile both fetch their bytes through ReadAt, which leaves no shared file position to
 * disturb. Writing resolves links first, fills a temporary file in the target's folder, flushes it
 * to disk and only then renames it over the target. Failures come back as false with a message in
 * error.
 */
#include "common/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <streambuf>
#include <vector>

const char* const kNotRegularFile = "Not a regular file";

namespace {

std::string ErrnoText(int code) { return std::strerror(code); }

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path) {
  // "a/b" gives "a" and "b" gives ".". A slash at position 0 needs its own case, since "/b" would
  // otherwise give an empty folder.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why st is not a file we read or replace; empty when it is one.
std::string NotRegularReason(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  return S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : kNotRegularFile;
}

// Creates a new file beside target, named after it, hidden. The kernel
// applies the umask to 0666, so a new target gets the usual permissions
// without touching the process-wide umask.
int CreateTemporary(const std::string& target, std::string& name) {
  std::string base = BaseOf(target);
  // With the leading dot and the 13 characters of the suffix, the name has at most 214 bytes.
  if (base.size() > 200) base.resize(200);  // room for the suffix within NAME_MAX
  const std::string folder = FolderOf(target);
  std::random_device device;
  std::mt19937_64 random(uint64_t(device()) ^
                         uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    // The mask leaves 48 bits, which are exactly 12 hex digits.
    std::snprintf(suffix, sizeof suffix, ".%012llx", (unsigned long long)(random() & 0xFFFFFFFFFFFFull));
    name = folder + "/." + base + suffix;
    // O_EXCL makes the call fail if the name exists, so a file or link already there is not
    // opened. Only that failure is worth another name; others return at once with errno set for
    // the caller.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Failures are ignored, as the rename has already taken place when this is called.
void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace

// ---- reading ---------------------------------------------------------------

// A read-only, seekable stream buffer over the file, reading by offset.
class TInputFile::TStreamBuf : public std::streambuf {
 public:
  explicit TStreamBuf(TInputFile& file) : file_(file), buffer_(64 << 10) {}

 protected:
  int_type underflow() override {
    // Moves the offset past what was consumed: after a full first buffer, start_ goes from 0 to
    // 65536. Before the first read the pointers are null and add nothing.
    start_ += uint64_t(gptr() - eback());
    const size_t n = file_.ReadAt(start_, buffer_.data(), buffer_.size());
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    // to_int_type keeps a byte of 0xFF distinct from the end of the file.
    return n ? traits_type::to_int_type(buffer_[0]) : traits_type::eof();
  }
  std::streamsize xsgetn(char* s, std::streamsize count) override {
    std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
    if (done > 0) std::memcpy(s, gptr(), size_t(done));  // no buffer yet: gptr() is null
    gbump(int(done));
    if (done < count && count - done >= std::streamsize(buffer_.size())) {
      // Large reads go straight into the caller's memory.
      start_ += uint64_t(gptr() - eback());
      // Empties the buffer, so that start_ alone is the read position. With 100 bytes buffered and
      // 100000 wanted, 100 are copied above and 99900 are read directly.
      setg(buffer_.data(), buffer_.data(), buffer_.data());
      const size_t n = file_.ReadAt(start_, s + done, size_t(count - done));
      start_ += n;
      return done + std::streamsize(n);
    }
    // A rest smaller than the buffer goes through underflow, which fills the buffer for later
    // reads too.
    if (done < count) done += std::streambuf::xsgetn(s + done, count - done);
    return done;
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    const int64_t here = int64_t(start_) + (gptr() - eback());
    const int64_t base = dir == std::ios_base::beg   ? 0
                         : dir == std::ios_base::cur ? here
                                                     : int64_t(file_.Size());
    return seekpos(pos_type(base + off), which);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in) || off_type(pos) < 0) return pos_type(off_type(-1));
    // Drops the buffered bytes, so the next read fetches from the new offset. A position past the
    // end is accepted; reading there gives end of file.
    start_ = uint64_t(off_type(pos));
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return pos;
  }

 private:
  TInputFile& file_;
  std::vector<char> buffer_;
  uint64_t start_ = 0;  // file offset of eback()
};

TInputFile::TInputFile() = default;

TInputFile::~TInputFile() {
  // The stream points to the buffer and the buffer refers to this file, so they go in that order.
  stream_.reset();
  buf_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool TInputFile::Open(const std::string& fileName, std::string& error) {
  struct stat st;
  // Looked at before opening: opening a FIFO for reading waits for a writer,
  // and opening some devices has effects of its own.
  if (::stat(fileName.c_str(), &st) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (std::string why = NotRegularReason(st); !why.empty()) {
    error = why;
    return false;
  }
  // Non-blocking in case the name was replaced in between; checked again.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : kNotRegularFile;
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Reached only after every check, so a failed Open keeps the previous file and its stream.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  size_ = uint64_t(st.st_size);
  stream_.reset();
  buf_.reset();
  return true;
}

// Repeats short reads until n bytes are there. A smaller result means end of file or a failure;
// ReadError tells which.
size_t TInputFile::ReadAt(uint64_t offset, void* buffer, size_t n) {
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < n && fd_ >= 0) {
    const ssize_t got =
        ::pread(fd_, out + done, std::min<size_t>(n - done, size_t(1) << 30), off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) readError_ = ErrnoText(errno);
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

std::istream& TInputFile::Stream() {
  if (!stream_) {
    buf_ = std::make_unique<TStreamBuf>(*this);
    stream_ = std::make_unique<std::istream>(buf_.get());
  }
  return *stream_;
}

bool ReadRegularFile(const std::string& fileName, std::string& data, std::string& error, uint64_t maxBytes) {
  TInputFile file;
  if (!file.Open(fileName, error)) return false;
  if (file.Size() > maxBytes) {
    error = "The file is too large (" + std::to_string(file.Size()) + " bytes)";
    return false;
  }
  data.resize(size_t(file.Size()));
  // Cuts the string to what was really read, in case the file has shrunk since Open.
  data.resize(file.ReadAt(0, data.data(), data.size()));
  if (!file.ReadError().empty()) {
    error = file.ReadError();
    return false;
  }
  return true;
}

// ---- replacing ---------------------------------------------------------------

bool ResolveLinks(const std::string& fileName, std::string& resolved, std::string& error) {
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A name that does not exist counts as resolved, so writing through a dangling link creates
    // the file it points to.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = path;
      return true;
    }
    // The extra byte reveals a target that has grown since lstat: filling the whole buffer means
    // it may be cut off.
    std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || size_t(n) >= target.size()) {
      resolved = path;  // changed under us: let the caller meet the name as it is
      return true;
    }
    const std::string next(target.data(), size_t(n));
    // A relative target counts from the link's own folder: "/a/x" pointing to "b/c" becomes
    // "/a/b/c".
    path = next.empty() || next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  error = ErrnoText(ELOOP);
  return false;
}

bool WriteFileAtomically(const std::string& fileName, const TFileWriter& write, std::string& error) {
  if (fileName.empty()) {
    error = ErrnoText(ENOENT);
    return false;
  }
  std::string target;
  if (!ResolveLinks(fileName, target, error)) return false;
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (std::string why = NotRegularReason(old); !why.empty()) {
      error = why;
      return false;
    }
  }
  std::string temp;
  const int fd = CreateTemporary(target, temp);
  if (fd < 0) {
    error = "Cannot create a file in " + FolderOf(target) + ": " + ErrnoText(errno);
    return false;
  }
  if (exists) {
    // Owner first: changing it clears the set-user-ID bits fchmod sets. Only
    // a privileged user may give the file away; anyone else's stays theirs.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    ::fchmod(fd, old.st_mode & 07777);
  }
  // From here f owns the descriptor, and fclose closes it.
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    error = ErrnoText(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  // Must outlive f, which uses it until fclose.
  std::vector<char> buffer(1 << 20);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  bool ok = false;
  errno = 0;
  // An exception from the writer must not leave here, or the file would stay open and the
  // temporary one would remain.
  try {
    ok = write(f, error);
    if (!ok && error.empty()) error = "The data could not be written";
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "The data could not be written";
  }
  // fflush comes before fsync, which sees only data already handed to the kernel. Both precede the
  // rename, so the name does not reach unfinished data.
  if (ok && (std::fflush(f) != 0 || std::ferror(f) || ::fsync(::fileno(f)) != 0)) {
    error = ErrnoText(errno ? errno : EIO);
    ok = false;
  }
  // Closes in every case, but keeps the message of an earlier failure.
  if (std::fclose(f) != 0 && ok) {
    error = ErrnoText(errno);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    error = ErrnoText(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));  // makes the rename itself durable
  return true;
}

// The view is not copied; the data need only last until this call returns, as the writer runs
// within it.
bool WriteFileAtomically(const std::string& fileName, std::string_view data, std::string& error) {
  return WriteFileAtomically(
      fileName,
      [data](FILE* f, std::string& why) {
        if (std::fwrite(data.data(), 1, data.size(), f) == data.size()) return true;
        why = ErrnoText(errno ? errno : EIO);
        return false;
      },
      error);
}
