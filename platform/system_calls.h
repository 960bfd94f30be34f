// The layer's calls to the system about files and folders as the system-fault seam of files.h
// has them (files.cpp, folders.cpp, settings.cpp): each asks the seam before it is made.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "files.h"

namespace plat::detail {

// Does the system's error say that the file server of a file cannot be reached (error 68 of
// the layer: files.cpp, above errno_to_error)?
bool server_lost(int error);

// What the seam makes of a call about `path` (system form): nothing without a seam.
SystemFault system_fault(SystemCall::Kind kind, std::string_view path);

// Makes `call`, a system call about `path` that answers -1 with errno set when it fails, as the
// seam has it: as usual, or failed with the seam's error before it is made or after, whatever it
// did (its answer never reaches the caller; a descriptor an open made is closed again). A close
// is always made: the system gives the descriptor up whatever the file server answers.
template <class F>
auto system_call(SystemCall::Kind kind, std::string_view path, F&& call) -> decltype(call()) {
  const SystemFault fault = system_fault(kind, path);
  if (fault.error == 0) return call();
  if (fault.carried_out || kind == SystemCall::Kind::Close) {
    const auto made = call();
    if (kind == SystemCall::Kind::Open && made >= 0) ::close(static_cast<int>(made));
  }
  errno = fault.error;
  return -1;
}

}  // namespace plat::detail
