// The layer's calls to the system about files and folders as the system-fault seam of files.h
// has them (files.cpp, folders.cpp, settings.cpp): each asks the seam before it is made.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "files.h"

namespace plat::detail {

// Does the system's error say that the file server of a file cannot be reached (error 68 of
// the layer: files.cpp, above errno_to_error)?
bool server_lost(int error);
// The layer's error number for the system's error `error` (files.cpp, errno_to_error).
int error_number(int error);

// What the seam makes of a call about `path` (system form; `creates`: SystemCall's): nothing
// without a seam.
SystemFault system_fault(SystemCall::Kind kind, std::string_view path, bool creates);

// Makes `call`, a system call about `path` that answers -1 with errno set when it fails, as the
// seam has it: as usual, or failed with the seam's error before it is made or after, whatever it
// did (its answer never reaches the caller; a descriptor an open made is closed again). A close
// is always made: the system gives the descriptor up whatever the file server answers. `creates`:
// the call makes the name where it is not there (SystemCall).
template <class F>
auto system_call(SystemCall::Kind kind, std::string_view path, F&& call, bool creates = false) -> decltype(call()) {
  const SystemFault fault = system_fault(kind, path, creates);
  if (fault.error == 0) return call();
  if (fault.carried_out || kind == SystemCall::Kind::Close) {
    const auto made = call();
    if (kind == SystemCall::Kind::Open && made >= 0) ::close(static_cast<int>(made));
  }
  errno = fault.error;
  return -1;
}

// Closes a descriptor whose close tells the caller nothing (one only looked through, or one given
// up after a failure that is the caller's error).
inline void close_fd(std::string_view path, int fd) {
  (void)system_call(SystemCall::Kind::Close, path, [fd] { return ::close(fd); });
}

// Closes a descriptor the caller wrote through: 0, or the error of a close that tells the bytes
// may not have reached the file (a file server that cannot be reached: 68; else 57).
inline int close_told(std::string_view path, int fd) {
  if (system_call(SystemCall::Kind::Close, path, [fd] { return ::close(fd); }) == 0 || errno == EINTR) return 0;
  return server_lost(errno) ? ERR_DEVICE_UNAVAILABLE : ERR_DEVICE_IO;
}

// The names of the folder at `path` (system form), read as the seam has it: the folder's open
// and each read of its names are looks at it, its release a close. error() is the errno of the
// open or of a read that failed (0 while none did): next() answers nullptr at the end of the
// names and when a read fails, and a caller that stopped there tells the two apart by it.
class FolderNames {
 public:
  explicit FolderNames(std::string path) : path_(std::move(path)) {
    const char* at = path_.empty() ? "." : path_.c_str();
    if (system_call(SystemCall::Kind::Look, path_, [&] {
          dir_ = ::opendir(at);
          return dir_ ? 0 : -1;
        }) != 0)
      error_ = errno;
  }
  ~FolderNames() {
    if (dir_ == nullptr) return;
    DIR* d = dir_;
    (void)system_call(SystemCall::Kind::Close, path_, [d] { return ::closedir(d); });  // not a descriptor's close
  }
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  const dirent* next() {
    if (dir_ == nullptr || error_ != 0) return nullptr;
    const dirent* e = nullptr;
    if (system_call(SystemCall::Kind::Look, path_, [&] {
          errno = 0;
          e = ::readdir(dir_);
          return e == nullptr && errno != 0 ? -1 : 0;
        }) != 0) {
      error_ = errno;
      return nullptr;
    }
    return e;
  }
  int error() const { return error_; }
  // The descriptor of the folder, for looks at its names relative to it.
  int fd() const { return ::dirfd(dir_); }

 private:
  std::string path_;
  DIR* dir_ = nullptr;
  int error_ = 0;
};

}  // namespace plat::detail
