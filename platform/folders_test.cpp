#include "platform/folders.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/testsupport.h"

namespace plat {
namespace {

// Points TEMP at a folder of the test's own for one test.
struct TempBase {
  std::string base;
  explicit TempBase(const std::string& name) : base(testsupport::fresh_dir() + "/" + name) {
    std::filesystem::create_directories(base);
    setenv("TEMP", base.c_str(), 1);
  }
  ~TempBase() {
    setenv("TEMP", (testsupport::fresh_dir() + "/tmp").c_str(), 1);
    testing::fake_temp_owner(std::nullopt);
  }
  std::string priv() const { return base + "/varnel-" + std::to_string(getuid()); }
};

TEST(Folders, TemporaryFolderIsPrivateAndChosenFromTheEnvironment) {
  TempBase t("base1");
  EXPECT_EQ(temp_folder(), t.priv() + "/");
  struct stat st;
  ASSERT_EQ(lstat(t.priv().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  chmod(t.priv().c_str(), 0755);  // our own folder: the mode is put back
  temp_folder();
  ASSERT_EQ(lstat(t.priv().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // TEMP empty: TMP, then TMPDIR.
  setenv("TEMP", "", 1);
  setenv("TMP", (t.base + "/").c_str(), 1);
  EXPECT_EQ(temp_folder(), t.priv() + "/");
  unsetenv("TMP");
  const std::string other = testsupport::fresh_dir() + "/base1-tmpdir";
  std::filesystem::create_directories(other);
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved = old_tmpdir ? old_tmpdir : "";
  setenv("TMPDIR", other.c_str(), 1);
  EXPECT_EQ(temp_folder(), other + "/varnel-" + std::to_string(getuid()) + "/");
  setenv("TMP", t.base.c_str(), 1);  // TMP comes before TMPDIR
  EXPECT_EQ(temp_folder(), t.priv() + "/");
  unsetenv("TMP");
  if (old_tmpdir) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(Folders, TemporaryFolderRefusesAPlantedLink) {
  TempBase t("base2");
  std::filesystem::create_directories(t.base + "/target");
  ASSERT_EQ(symlink((t.base + "/target").c_str(), t.priv().c_str()), 0);
  try {
    temp_folder();
    FAIL() << "a link was accepted";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 75);
  }
}

TEST(Folders, TemporaryFolderRefusesAFolderOfSomeoneElse) {
  TempBase t("base3");
  temp_folder();
  testing::fake_temp_owner(getuid() + 1);
  EXPECT_THROW(temp_folder(), RuntimeError);
  testing::fake_temp_owner(std::nullopt);
  EXPECT_NO_THROW(temp_folder());
}

TEST(Folders, TemporaryFolderRefusesAFile) {
  TempBase t("base4");
  FILE* f = fopen(t.priv().c_str(), "w");
  ASSERT_TRUE(f);
  fclose(f);
  EXPECT_THROW(temp_folder(), RuntimeError);
}

// A settings folder of the test's own with a settings file in it, for the life of the object.
struct SettingsFolder {
  std::string dir = testsupport::new_folder("conf");
  std::string ini = dir + "/VMRGUI.INI";
  std::optional<std::string> old;
  SettingsFolder() {
    if (const char* v = std::getenv("VARNEL_SYSCONFDIR")) old = v;
    setenv("VARNEL_SYSCONFDIR", dir.c_str(), 1);
    EXPECT_EQ(write_whole_file(ini, "[VARNEL]\r\nADMIN_LOGIN_NAME=chef\r\n"), 0);
  }
  ~SettingsFolder() {
    testing::deny_access(std::nullopt);
    chmod(dir.c_str(), 0700);
    chmod(ini.c_str(), 0600);
    if (old) {
      setenv("VARNEL_SYSCONFDIR", old->c_str(), 1);
    } else {
      unsetenv("VARNEL_SYSCONFDIR");
    }
  }
  static bool readable() { return inspect_settings_file("VMRGUI.INI", "VARNEL").fault == SettingsFault::None; }
};

// What this user may write and read; the tests' seam refuses it as the system would.
TEST(Folders, WritableAndReadableForThisUserAndRefusedThroughTheSeam) {
  SettingsFolder f;
  EXPECT_TRUE(may_write(f.dir));
  EXPECT_TRUE(may_write(f.ini));
  EXPECT_FALSE(may_write(f.dir + "/missing"));
  EXPECT_TRUE(SettingsFolder::readable());
  EXPECT_EQ(read_setting("VMRGUI.INI", "VARNEL", "ADMIN_LOGIN_NAME"), "chef");

  testing::deny_access(f.dir);
  EXPECT_FALSE(may_write(f.dir));
  EXPECT_FALSE(may_write(f.ini));
  EXPECT_FALSE(SettingsFolder::readable());
  EXPECT_EQ(read_setting("VMRGUI.INI", "VARNEL", "ADMIN_LOGIN_NAME"), "");
}

// What the operating system's permissions refuse, which root is never refused.
TEST(Folders, WhatTheSystemRefusesThisUserIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root is refused nothing";
  SettingsFolder f;
  chmod(f.ini.c_str(), 0);
  EXPECT_FALSE(may_write(f.ini));
  EXPECT_FALSE(SettingsFolder::readable());
  chmod(f.dir.c_str(), 0500);
  EXPECT_FALSE(may_write(f.dir));
}

std::vector<std::string> g_qt_messages;

// What Qt reports (warnings and the rest) while the body runs.
std::vector<std::string> qt_messages_of(const std::function<void()>& body) {
  g_qt_messages.clear();
  const QtMessageHandler old = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { g_qt_messages.push_back(text.toStdString()); });
  body();
  qInstallMessageHandler(old);
  return g_qt_messages;
}

TEST(Folders, WithoutARuntimeFolderTheSessionGetsOneInThePrivateFolder) {
  TempBase t("runtime");
  // Qt's own fallback would land in TMPDIR: an empty folder that must stay empty.
  const std::string shared = t.base + "/shared";
  std::filesystem::create_directories(shared);
  testsupport::ScopedVariable tmpdir("TMPDIR", shared);
  testsupport::ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
  const std::string dir = t.priv() + "/runtime";

  provide_runtime_folder();
  ASSERT_EQ(testsupport::variable("XDG_RUNTIME_DIR"), dir);
  struct stat st;
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  QString location;
  EXPECT_EQ(qt_messages_of([&] { location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }),
            std::vector<std::string>{});
  EXPECT_EQ(location.toStdString(), dir);
  EXPECT_EQ(testsupport::folder_entries(shared), std::vector<std::string>{});

  // The next start takes the same folder again.
  testsupport::unset_variable("XDG_RUNTIME_DIR");
  provide_runtime_folder();
  EXPECT_EQ(testsupport::variable("XDG_RUNTIME_DIR"), dir);
}

TEST(Folders, TheRuntimeFolderIsOnlyEverAPlainFolderOfTheUser) {
  struct Case {
    const char* name;
    std::function<void(const TempBase&, const std::string& runtime)> prepare;
    std::optional<std::string> variable_before;  // XDG_RUNTIME_DIR as the session gives it
    bool provided;                               // the private "runtime" becomes the variable
  };
  const std::string elsewhere = testsupport::new_folder("elsewhere");
  chmod(elsewhere.c_str(), 0755);
  const Case cases[] = {
      {"a variable of the session stays", [](const TempBase&, const std::string&) {}, "/run/user/4242", false},
      {"an empty variable counts as none", [](const TempBase&, const std::string&) {}, "", true},
      {"a folder left with another mode gets 0700 back",
       [](const TempBase&, const std::string& runtime) {
         temp_folder();
         std::filesystem::create_directory(runtime);
         chmod(runtime.c_str(), 0755);
       },
       std::nullopt, true},
      {"a link is not followed",
       [&elsewhere](const TempBase&, const std::string& runtime) {
         temp_folder();
         ASSERT_EQ(symlink(elsewhere.c_str(), runtime.c_str()), 0);
       },
       std::nullopt, false},
      {"a file is no folder",
       [](const TempBase&, const std::string& runtime) {
         temp_folder();
         FILE* f = fopen(runtime.c_str(), "w");
         ASSERT_TRUE(f);
         fclose(f);
       },
       std::nullopt, false},
      {"no private folder: nothing raised, nothing set",
       [](const TempBase& t, const std::string&) {
         FILE* f = fopen(t.priv().c_str(), "w");
         ASSERT_TRUE(f);
         fclose(f);
       },
       std::nullopt, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBase t("runtime-case" + std::to_string(++n));
    testsupport::ScopedVariable runtime("XDG_RUNTIME_DIR", c.variable_before);
    const std::string dir = t.priv() + "/runtime";
    c.prepare(t, dir);
    EXPECT_NO_THROW(provide_runtime_folder());
    if (c.provided) {
      EXPECT_EQ(testsupport::variable("XDG_RUNTIME_DIR"), dir);
      struct stat st;
      ASSERT_EQ(lstat(dir.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(testsupport::variable("XDG_RUNTIME_DIR"), c.variable_before);
    }
  }
  struct stat st;
  ASSERT_EQ(stat(elsewhere.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(Folders, SettingsAndProgramFolders) {
  unsetenv("VARNEL_SYSCONFDIR");
  EXPECT_EQ(settings_folder(), "/etc/varnel/");
  setenv("VARNEL_SYSCONFDIR", "/opt/conf", 1);
  EXPECT_EQ(settings_folder(), "/opt/conf/");
  unsetenv("VARNEL_SYSCONFDIR");
  std::string pf = program_folder();
  ASSERT_FALSE(pf.empty());
  EXPECT_EQ(pf.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(pf + "platform_tests"));
}

// What a GlusterFS client shows of itself at the top of its mount: a folder per translator of
// its graph with the translator's kind, the graph's own file, and the command line it was
// started with (none when `cmdline` is empty).
void fake_glusterfs_client(const std::string& top, const std::vector<std::string>& translators,
                           const std::string& cmdline) {
  const std::string graph = top + "/.meta/graphs/active";
  for (const std::string& name : translators) {
    std::filesystem::create_directories(graph + "/" + name);
    const std::string kind = name == "vol-client-0" ? "protocol/client" : "performance/" + name.substr(4);
    ASSERT_EQ(write_whole_file(graph + "/" + name + "/type", kind + "\n"), 0);
  }
  ASSERT_EQ(write_whole_file(graph + "/volfile", "volume vol-client-0\n"), 0);
  std::filesystem::remove(top + "/.meta/cmdline");
  if (!cmdline.empty()) {
    ASSERT_EQ(write_whole_file(top + "/.meta/cmdline", cmdline), 0);
  }
}

// The command line of a GlusterFS client as it shows it, started with `words`.
std::string client_cmdline(const std::string& words) {
  return "{ \n  \"Cmdlinestr\": \"/usr/sbin/glusterfs " + words + " /office\"\n}";
}

// Whether the desktops can share a folder: a lock tried there through two opens, and what the
// mount shows of where its locks and copies live. The folder is the test's own; the table of
// mounts says what it is mounted as.
TEST(Folders, SharingAFolderNeedsLocksSeenByOthersAndNoClientCopies) {
  const std::string root = testsupport::new_folder("share");
  char real[PATH_MAX];
  ASSERT_NE(realpath(root.c_str(), real), nullptr);
  const std::string base = real;
  for (const char* f : {"/office", "/with blank", "/gluster", "/bound", "/client", "/bare"})
    std::filesystem::create_directories(base + f + "/DataBase");
  ASSERT_NO_FATAL_FAILURE(fake_glusterfs_client(base + "/gluster",
                                                {"vol-io-cache", "vol-md-cache", "vol-write-behind", "vol-client-0"},
                                                client_cmdline("--process-name fuse --volfile-server=server")));
  // Lines of the table: the machine's disk at "/", then mounts of the test.
  auto line = [](const std::string& point, const std::string& type, const std::string& options) {
    return "40 22 0:60 / " + point + " rw,relatime shared:9 - " + type + " server:/share " + options + "\n";
  };
  // A bind mount: the folder `root` of the file system on `device` shown at `point`.
  auto bind = [](const std::string& device, const std::string& root, const std::string& point) {
    return "41 22 " + device + " " + root + " " + point + " rw,relatime shared:9 - fuse.glusterfs server:/share rw\n";
  };
  const std::string disk = "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
  // A GlusterFS client at base/client with the volume's caches off, its command line as each
  // case shows it.
  const std::string client = line(base + "/client", "fuse.glusterfs", "rw,user_id=0");
  const std::string cmdline = base + "/client/.meta/cmdline";
  struct Case {
    const char* name;
    std::string mounts;   // after the disk's line
    std::string folder;   // under base
    bool hide_locks;
    ShareFault fault;
    std::string detail;
    std::string cmdline = {};  // what the client at base/client shows as its command line ("": none)
    int error = 0;             // FileFailed: the file layer's error number
  };
  const Case cases[] = {
      {"the machine's own disk", "", "/office/DataBase", false, ShareFault::None, ""},
      {"NFS with locks kept on the machine", line(base + "/office", "nfs", "rw,vers=3,nolock,addr=10.0.0.1"),
       "/office/DataBase", false, ShareFault::LocalLocks, "nolock"},
      {"NFS 4 with local locks of every kind", line(base + "/office", "nfs4", "rw,vers=4.2,local_lock=all"),
       "/office/DataBase", false, ShareFault::LocalLocks, "local_lock=all"},
      {"NFS 4 keeping only flock locks", line(base + "/office", "nfs4", "rw,vers=4.2,local_lock=flock"),
       "/office/DataBase", false, ShareFault::None, ""},
      {"a disk mounted deeper than the NFS mount", line(base, "nfs", "rw,nolock") + line(base + "/office", "ext4", "rw"),
       "/office/DataBase", false, ShareFault::None, ""},
      {"a mount over another at the same point", line(base + "/office", "ext4", "rw") + line(base + "/office", "nfs", "rw,nolock"),
       "/office/DataBase", false, ShareFault::LocalLocks, "nolock"},
      {"a mount point with a blank in its name", line(base + "/with\\040blank", "nfs", "rw,nolock"),
       "/with blank/DataBase", false, ShareFault::LocalLocks, "nolock"},
      {"a mount point that only begins like the folder", line(base + "/offic", "nfs", "rw,nolock"),
       "/office/DataBase", false, ShareFault::None, ""},
      {"SMB without byte-range locks on the server", line(base + "/office", "cifs", "rw,vers=3.0,nobrl"),
       "/office/DataBase", false, ShareFault::LocalLocks, "nobrl"},
      {"SMB with them", line(base + "/office", "smb3", "rw,vers=3.1.1,cache=strict"), "/office/DataBase", false,
       ShareFault::None, ""},
      {"GlusterFS with client caches", line(base + "/gluster", "fuse.glusterfs", "rw,user_id=0"), "/gluster/DataBase",
       false, ShareFault::ClientCache, "vol-io-cache, vol-md-cache"},
      {"a folder of a cached GlusterFS volume bound elsewhere",
       line(base + "/gluster", "fuse.glusterfs", "rw,user_id=0") + bind("0:60", "/office", base + "/bound"),
       "/bound/DataBase", false, ShareFault::ClientCache, "vol-io-cache, vol-md-cache"},
      {"a folder of a GlusterFS volume whose top this machine does not show", bind("0:61", "/office", base + "/bound"),
       "/bound/DataBase", false, ShareFault::VolumeHidden, "server:/share"},
      {"an SSH client in user space", line(base + "/office", "fuse.sshfs", "rw,user_id=0"), "/office/DataBase", false,
       ShareFault::FuseLocks, "fuse.sshfs"},
      {"an SMB client in user space", line(base + "/office", "fuse.smbnetfs", "rw,user_id=0"), "/office/DataBase",
       false, ShareFault::FuseLocks, "fuse.smbnetfs"},
      {"FUSE without a subtype", line(base + "/office", "fuse", "rw,user_id=0"), "/office/DataBase", false,
       ShareFault::FuseLocks, "fuse"},
      {"a local disk through FUSE", line(base + "/office", "fuseblk", "rw,user_id=0"), "/office/DataBase", false,
       ShareFault::None, ""},
      // The GlusterFS client's own mount: the kernel's write-back cache is refused, other
      // options of the client are not.
      {"GlusterFS set up for databases", client, "/client/DataBase", false, ShareFault::None, "",
       client_cmdline("--process-name fuse --volfile-server=server --volfile-id=/office")},
      {"a client the kernel's write-back cache was mounted for", client, "/client/DataBase", false,
       ShareFault::ClientWriteback, "--kernel-writeback-cache=yes",
       client_cmdline("--kernel-writeback-cache=yes --process-name fuse --volfile-server=server --volfile-id=/office")},
      {"the option alone", client, "/client/DataBase", false, ShareFault::ClientWriteback,
       "--kernel-writeback-cache", client_cmdline("--volfile-server=server --kernel-writeback-cache")},
      {"the option's beginning, in capitals", client, "/client/DataBase", false, ShareFault::ClientWriteback,
       "--kernel-write=ON", client_cmdline("--volfile-server=server --kernel-write=ON")},
      {"the option turned off again", client, "/client/DataBase", false, ShareFault::None, "",
       client_cmdline("--kernel-writeback-cache=yes --volfile-server=server --kernel-writeback-cache=no")},
      {"the pages kept across opens without the write-back cache", client, "/client/DataBase", false,
       ShareFault::None, "", client_cmdline("--fopen-keep-cache=yes --kernel-writeback-cache=0 --volfile-server=server")},
      {"a folder of a write-back client bound elsewhere", client + bind("0:60", "/office", base + "/bound"),
       "/bound/DataBase", false, ShareFault::ClientWriteback, "--kernel-writeback-cache=true",
       client_cmdline("--volfile-server=server --kernel-writeback-cache=true")},
      // What cannot be read leaves the client unjudged: refused.
      {"a client that shows no command line", client, "/client/DataBase", false, ShareFault::ClientUnread,
       cmdline + ": ENOENT", ""},
      {"a command line in a form the check does not know", client, "/client/DataBase", false,
       ShareFault::ClientUnread, cmdline + ": EBADMSG", "glusterfs --kernel-writeback-cache=yes"},
      {"a client that shows nothing of itself", line(base + "/bare", "fuse.glusterfs", "rw,user_id=0"),
       "/bare/DataBase", false, ShareFault::ClientUnread, base + "/bare/.meta/graphs/active: ENOENT"},
      {"locks a second open does not see", "", "/office/DataBase", true, ShareFault::LockNotSeen, ""},
      // No file can be made where there is no folder: no refusal, the file's failure.
      {"a folder that is not there", "", "/missing", false, ShareFault::FileFailed,
       base + "/missing/" + testing::share_check_file(), "", ERR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(fake_glusterfs_client(base + "/client", {"vol-write-behind", "vol-client-0"}, c.cmdline));
    testing::mount_table(disk + c.mounts);
    testing::hide_locks(c.hide_locks);
    const ShareCheck check = check_sharing(base + c.folder);
    testing::mount_table(std::nullopt);
    testing::hide_locks(false);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.detail, c.detail);
    EXPECT_EQ(check.error, c.error);
    EXPECT_EQ(testsupport::folder_entries(base + c.folder), std::vector<std::string>{}) << "the check left its file";
  }
}

// A call of the sharing check that fails is told for what it is: a file of the check that the
// disk or file server fails (EIO: the file to try a lock on, made or opened again; a file the
// GlusterFS client shows of itself) as that file and its error; a file refused (EACCES, EPERM)
// as a folder the check cannot use; a lock that cannot be taken, whatever its error (ENOLCK, or
// EIO from a client whose lock service fails), as a matter of locks; a client that has died as
// the lost folder; a full disk as such. Never a failing disk as a folder the desktops cannot share.
TEST(Folders, ACallOfTheSharingCheckThatFailsIsToldForWhatItIs) {
  const std::string root = testsupport::new_folder("share-fails");
  char real[PATH_MAX];
  ASSERT_NE(realpath(root.c_str(), real), nullptr);
  const std::string base = real;
  std::filesystem::create_directories(base + "/office/DataBase");
  std::filesystem::create_directories(base + "/client/DataBase");
  ASSERT_NO_FATAL_FAILURE(fake_glusterfs_client(base + "/client", {"vol-write-behind", "vol-client-0"},
                                                client_cmdline("--volfile-server=server --volfile-id=/office")));
  const std::string disk = "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
  const std::string client =
      "40 22 0:60 / " + base + "/client rw,relatime shared:9 - fuse.glusterfs server:/share rw,user_id=0\n";
  using Kind = SystemCall::Kind;
  const std::string probe = testing::share_check_file();
  const std::string cmdline = base + "/client/.meta/cmdline";
  const struct {
    const char* name;
    std::string mounts;  // after the disk's line
    const char* folder;  // under base
    Kind kind;
    std::string at;      // the file whose calls of that kind fail (its name's end)
    int nth;             // the how manieth such call fails (the others pass)
    int error;
    ShareFault fault;
    std::string detail;
    int told;            // FileFailed: the file layer's error number
  } cases[] = {
      {"the file made to try a lock on", "", "/office/DataBase", Kind::Open, probe, 1, EIO, ShareFault::FileFailed,
       base + "/office/DataBase/" + probe, ERR_DEVICE_IO},
      {"its second open", "", "/office/DataBase", Kind::Open, probe, 2, EIO, ShareFault::FileFailed,
       base + "/office/DataBase/" + probe, ERR_DEVICE_IO},
      {"the file refused", "", "/office/DataBase", Kind::Open, probe, 1, EACCES, ShareFault::ProbeFile, "EACCES", 0},
      {"its second open refused", "", "/office/DataBase", Kind::Open, probe, 2, EPERM, ShareFault::ProbeFile, "EPERM",
       0},
      {"the file, the client dead", "", "/office/DataBase", Kind::Open, probe, 1, ENOTCONN, ShareFault::Lost,
       "ENOTCONN", 0},
      {"the file on a full disk", "", "/office/DataBase", Kind::Open, probe, 1, ENOSPC, ShareFault::DiskFull, "ENOSPC",
       0},
      {"the lock, no lock service", "", "/office/DataBase", Kind::Lock, probe, 1, ENOLCK, ShareFault::LockFailed,
       "ENOLCK", 0},
      {"the lock failing as a disk", "", "/office/DataBase", Kind::Lock, probe, 1, EIO, ShareFault::LockFailed, "EIO",
       0},
      {"the client's command line", client, "/client/DataBase", Kind::Read, "/.meta/cmdline", 1, EIO,
       ShareFault::FileFailed, cmdline, ERR_DEVICE_IO},
      {"the client's command line refused", client, "/client/DataBase", Kind::Open, "/.meta/cmdline", 1, EACCES,
       ShareFault::ClientUnread, cmdline + ": EACCES", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::mount_table(disk + c.mounts);
    int calls = 0;
    set_system_fault_seam([&](const SystemCall& call) {
      const std::string_view p = call.path;
      const bool at = call.kind == c.kind && p.size() >= c.at.size() && p.substr(p.size() - c.at.size()) == c.at;
      return at && ++calls == c.nth ? SystemFault{c.error, false} : SystemFault{};
    });
    const ShareCheck check = check_sharing(base + c.folder);
    set_system_fault_seam(nullptr);
    testing::mount_table(std::nullopt);
    EXPECT_EQ(calls, c.nth);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.detail, c.detail);
    EXPECT_EQ(check.error, c.told);
    EXPECT_EQ(testsupport::folder_entries(base + c.folder), std::vector<std::string>{}) << "the check left its file";
  }
}

// Another desktop's check under way in the same folder, by a process of the same number on
// another machine, is neither met nor removed by this desktop's check.
TEST(Folders, TheSharingCheckLeavesAnotherMachinesCheckFileAlone) {
  const std::string folder = testsupport::new_folder("share-other");
  testing::machine_name("desk-b");
  const std::string other = testing::share_check_file();
  testing::machine_name("desk-a");
  ASSERT_NE(testing::share_check_file(), other);
  ASSERT_EQ(write_whole_file(folder + "/" + other, ""), 0);
  testing::mount_table(std::string("22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"));
  const ShareCheck check = check_sharing(folder);
  testing::mount_table(std::nullopt);
  testing::machine_name(std::nullopt);
  EXPECT_EQ(check.fault, ShareFault::None);
  EXPECT_EQ(testsupport::folder_entries(folder), std::vector<std::string>{other});
}

}  // namespace
}  // namespace plat
