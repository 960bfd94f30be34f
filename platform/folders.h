// The folders the programs use: the private temporary folder of the user, the system settings
// folder and the folder of the running program. Every path returned ends with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The private temporary folder: "varnel-<uid>" under TEMP, else TMP, else TMPDIR, else /tmp,
// created with mode 0700. A folder there that is a link, or that belongs to someone else, is
// refused (run-time error 75); one of the user's own gets its mode put back to 0700.
// Files created in it are created 0600 and never through a link. Looked up at every use.
std::string temp_folder();

// Called before the application object is made: a session without XDG_RUNTIME_DIR gets the
// folder "runtime" (mode 0700) of the private temporary folder as its runtime folder, so the
// window system neither warns about it nor makes one in the shared temporary folder. A set
// variable is left as it is; nothing is done (and nothing raised) when the private folder or its
// "runtime" cannot be had safely: the programs tell a bad temporary folder at its first use.
void provide_runtime_folder();

// The system settings folder: VARNEL_SYSCONFDIR when set, else /etc/varnel.
std::string settings_folder();

// The folder of the running program (where the helper programs are).
std::string program_folder();

// The working folder (ending with "/") and a change of it: 0, or ERR_PATH_NOT_FOUND.
std::string working_folder();
int change_folder(std::string_view path);

// True when path lies inside the private temporary folder (its files are created 0600).
bool in_temp_folder(const std::string& os_path_utf8);

// Counts this process among the running copies of a program that share fixed names in the
// private temporary folder: a shared lock on the file "<name>.RUN" there, held while the object
// lives (or the process does). The copy that ends last removes the shared files.
class RunningCopy {
 public:
  // Not counted (last() false) when the folder or the file cannot be had.
  explicit RunningCopy(std::string_view name);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;
  // Asked once, at the end: true when no other running copy is counted. The caller removes the
  // shared files then, and the mark file goes with this object.
  bool last();

 private:
  int fd_ = -1;
  std::string path_;  // system form
  bool last_ = false;
};

// True when this user may change the file at `path`, or make and remove files in the folder
// at `path` (CP932); false for a path that is missing.
bool may_write(std::string_view path);
// As may_write, telling a look that fails apart: 0 with the answer in `allowed`, or the error of
// the look (ERR_DEVICE_IO, ERR_DEVICE_UNAVAILABLE...), which says nothing of what may be written.
[[nodiscard]] int write_allowed(std::string_view path, bool& allowed);

// Why the desktops of an office cannot share the files of a folder (check_sharing).
enum class ShareFault {
  None,
  ProbeFile,    // no file to try a lock on could be made there: refused (detail: the system's error)
  LockFailed,   // no lock could be taken on it (detail: the system's error)
  LockNotSeen,  // a lock taken through one open was not seen through a second one
  LocalLocks,   // the folder is mounted so that locks stay on this machine (detail: the option)
  ClientCache,  // a GlusterFS volume keeps copies of files on each client (detail: the caches)
  VolumeHidden,  // only a folder of a GlusterFS volume is mounted here: its settings cannot be
                 // read (detail: the volume)
  FuseLocks,    // a FUSE file system whose locks stay with this client (detail: its type)
  ClientWriteback,  // a GlusterFS client mounted with the kernel's write-back cache (detail: the
                    // option as its command line gives it)
  ClientUnread,     // what a GlusterFS client shows of itself could not be read, so the check
                    // cannot tell (detail: the file and the system's error)
  Lost,             // the file server of the folder cannot be reached: this machine's client of
                    // it has died (detail: the system's error, as the step that met it gives it)
  ReadOnly,         // the folder takes no new file: its disk or file server refuses writes, the
                    // mount looking writable (detail: the system's error)
  DiskFull,         // the folder takes no new file: no room on its disk or under the user's
                    // quota (detail: the system's error)
  FileFailed,       // a file of the check failed otherwise than by a refusal, a read-only volume
                    // or a full disk: the file to try a lock on could not be made or opened, or a
                    // file the GlusterFS client shows of itself could not be read, as a failing
                    // disk or file server fails (EIO); no matter of sharing (detail: the file,
                    // error: the layer's error number)
};
struct ShareCheck {
  ShareFault fault = ShareFault::None;
  std::string detail;  // CP932
  int error = 0;       // FileFailed: the error number of the file layer (files.h)
};
// Can several desktops share files in `folder` (CP932) through locks? A lock is taken on a
// file made there for the purpose, as the database takes its share locks, and must be refused
// through a second open of it (the file is removed again). What one machine cannot see that
// way is read from the mount the folder really lies on (the table of mounts, bind mounts with
// the folder of the file system they show): an NFS mount with nolock or local_lock=posix|all
// and an SMB mount with nobrl keep their locks to this machine; of FUSE file systems only
// GlusterFS passes locks to the other clients (user-space SMB or SSH clients keep them here);
// a GlusterFS volume with client caches of file contents or attributes (quick-read, md-cache,
// io-cache), and a GlusterFS client mounted with the kernel's write-back cache, let a desktop
// read stale bytes or lengths after it took a lock. The client's caches and command line are
// read where it shows them (.meta), at the mount of the volume's top on this machine; where they
// cannot be read the folder is refused, never passed. A call that fails because the file server
// cannot be reached (files.cpp, above errno_to_error) is told as Lost, whatever step met it, and
// one that fails because the folder's disk or file server takes no writes (EROFS) or has no room
// (ENOSPC, EDQUOT) as ReadOnly or DiskFull: those are not matters of locks. Nor is a file of the
// check that fails otherwise than by a refusal (EACCES, EPERM: ProbeFile), a failing disk's EIO
// above all: FileFailed, with the file. A lock that cannot be taken (ENOLCK, or EIO from an NFS
// client whose lock service fails) is LockFailed: the locks are what fails there.
ShareCheck check_sharing(std::string_view folder);

namespace testing {
// Makes the temporary folder check believe its folder belongs to this user id (tests of the
// refusal run as root too). std::nullopt gives the real owner back.
void fake_temp_owner(std::optional<unsigned> uid);
// Replaces the folder of the running program (tests of helper programs).
void set_program_folder(std::optional<std::string> folder);
// Makes the platform refuse this user every path (system form) that starts with `prefix`, as
// the system refuses files and folders of others: may_write answers false and the settings
// reader finds the file unreadable (tests run as root too, whom the system refuses nothing).
// std::nullopt ends it.
void deny_access(std::optional<std::string> prefix);
// True while a path is refused so (asked by the platform's own readers).
bool access_denied(std::string_view os_path_utf8);
// Makes check_sharing take this text, one mount per line as the kernel lists them for a
// process, in place of this machine's mounts; std::nullopt ends it.
void mount_table(std::optional<std::string> mountinfo);
// Makes check_sharing's second open pass over the lock of the first, as a file system whose
// locks do not work would.
void hide_locks(bool hide);
// Makes check_sharing take this text as the machine's name (another desktop's check);
// std::nullopt gives the real name back.
void machine_name(std::optional<std::string> name);
// The name of the file check_sharing makes in the folder while it runs, on this machine as it
// is named now.
std::string share_check_file();
}  // namespace testing

}  // namespace plat
