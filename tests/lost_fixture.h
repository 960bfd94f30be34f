// What the tests of a DataBase folder that cannot be reached, or whose disk fails, share: the
// boxes the program tells it in, where its paths lie, and the boxes of a run.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "tests/scenario.h"
#include "tests/testsupport.h"

namespace lost_fixture {

// The lost folder's boxes (app/lostfolder.h): of a piece of work that saved nothing, that left a
// part the next holder of the number puts back, that may or may not have been saved whole; of a
// read; of the start.
inline const char* const NOTHING_SAVED =
    "データベースのフォルダ (DataBase) に接続できないため、処理できませんでした。何も保存していません。\r"
    "ネットワークとファイルサーバーの様子を確かめてから、もう一度やり直してください。";
inline const char* const PUT_BACK_LATER =
    "データベースのフォルダ (DataBase) に接続できなくなったため、処理を中止しました。何も保存していません。\r"
    "途中まで書き込んだものがあれば、接続が戻ってから、次にこの伝票を処理するときか次にVarnelを起動したときに"
    "元に戻します。";
inline const char* const NOT_KNOWN =
    "データベースのフォルダ (DataBase) に接続できなくなったため、保存が終わったかどうか分かりません。\r"
    "接続が戻ってから、次にこの伝票を処理するときか次にVarnelを起動したときに、終わっていればそのまま残し、"
    "途中までなら元に戻します。";
inline const char* const NOT_READ =
    "データベースのフォルダ (DataBase) に接続できないため、読み込めませんでした。\r"
    "ネットワークとファイルサーバーの様子を確かめてから、もう一度やり直してください。";
inline const char* const AT_START =
    "データベースのフォルダ (DataBase) に接続できないため、起動を中止します。\r"
    "ネットワークとファイルサーバーの様子を確かめてから、もう一度起動してください。";

// The paths (system form) of the DataBase folder, as the program names them (relative) and as
// the start's checks do (absolute).
inline bool in_database(std::string_view path) {
  return path.find("DataBase/") != std::string_view::npos ||
         (path.size() >= 8 && path.substr(path.size() - 8) == "DataBase");
}

// The DataBase folder on a file server for the life of the object (a client that dies is a file
// server's): the library takes the way it takes there (plat::folder_cache).
struct OnFileServer {
  OnFileServer() { plat::testing::client_folders(std::string("./DataBase")); }
  ~OnFileServer() { plat::testing::client_folders(std::nullopt); }
  OnFileServer(const OnFileServer&) = delete;
  OnFileServer& operator=(const OnFileServer&) = delete;
};

// For its life, the DataBase folder's disk or file server meets a fault at its point `at` (0: never)
// from the arming on, until `over` (room made, the folder back): a walk of a key press's points in
// turn, the fault of its first press. The points are the calls the fault stops: for a full disk
// those it refuses (testsupport::full_disk_refuses: a write, flush or cut, or the making of a new
// file or folder), for the others the writes, flushes and cuts.
class FirstPressFault {
 public:
  enum class Fault {
    DiskFull,    // the disk fills up at the point and stays full: that call and every later one it
                 // refuses fail (ENOSPC, nothing written or made)
    OneEio,      // that write fails (EIO, after it was written); the next ones go through
    FolderLost,  // that write is carried out and fails (ECONNABORTED); every call after it fails
                 // (ENOTCONN, not carried out)
  };
  static const char* name(Fault f) {
    switch (f) {
      case Fault::DiskFull: return "DiskFull";
      case Fault::OneEio: return "OneEio";
      case Fault::FolderLost: return "FolderLost";
    }
    return "";
  }

  FirstPressFault(Fault fault, int64_t at) {
    plat::set_system_fault_seam([this, fault, at](const plat::SystemCall& call) {
      if (!armed || over || !in_database(call.path)) return plat::SystemFault{};
      using Kind = plat::SystemCall::Kind;
      const bool write = call.kind == Kind::Write || call.kind == Kind::Flush || call.kind == Kind::Truncate;
      const bool point = fault == Fault::DiskFull ? testsupport::full_disk_refuses(call) : write;
      if (came && fault == Fault::FolderLost) return plat::SystemFault{ENOTCONN, false};
      if (came && fault == Fault::DiskFull && point) {
        makings_refused += write ? 0 : 1;
        return plat::SystemFault{ENOSPC, false};
      }
      if (came || !point || ++n != at) return plat::SystemFault{};
      came = true;
      creation = !write;
      makings_refused += write ? 0 : 1;
      point_call = std::string(call.kind == Kind::Write   ? "a write of "
                               : call.kind == Kind::Flush ? "a flush of "
                               : call.kind == Kind::Truncate ? "a cut of "
                                                             : "the making of ") +
                   std::string(call.path);
      switch (fault) {
        case Fault::DiskFull: return plat::SystemFault{ENOSPC, false};
        case Fault::OneEio: return plat::SystemFault{EIO, true};
        case Fault::FolderLost: return plat::SystemFault{ECONNABORTED, true};
      }
      return plat::SystemFault{};
    });
  }
  ~FirstPressFault() { plat::set_system_fault_seam(nullptr); }
  FirstPressFault(const FirstPressFault&) = delete;
  FirstPressFault& operator=(const FirstPressFault&) = delete;

  bool armed = false, over = false;
  bool came = false;       // the point came
  bool creation = false;   // it was the making of a new file or folder, which the full disk refused
  std::string point_call;  // what it was, for a test's trace
  int64_t n = 0;           // the points passed
  int64_t makings_refused = 0;  // new files and folders the full disk refused, at the point or after
};

// What a part of a walk of FirstPressFault met of the full disk's refusal of new names: its points
// that were the making of a new file or folder, and its runs in which the full disk refused one (at
// the point or after it). Printed as the part ends.
struct MakingsWalked {
  int64_t points = 0, runs = 0;
  void add(bool point, int64_t refused) {
    points += point ? 1 : 0;
    runs += refused > 0 ? 1 : 0;
  }
  ~MakingsWalked() {
    std::printf("points at the making of a new file or folder: %lld; runs whose full disk refused one: %lld\n",
                static_cast<long long>(points), static_cast<long long>(runs));
  }
};

// A box with OK alone: its caption and text, UTF-8.
struct Box {
  std::string caption, text;
};

// The boxes with OK alone that `run` showed from its box `seen` on (the questions left out);
// `seen` moves past them, so that the next call gives those shown after.
inline std::vector<Box> boxes_since(const scenario::Program& run, size_t& seen) {
  std::vector<Box> boxes;
  for (; seen < run.env.boxes.size(); ++seen) {
    const plat::BoxShown& b = run.env.boxes[seen];
    if (b.buttons == plat::Buttons::Ok) boxes.push_back({plat::to_utf8(b.caption), plat::to_utf8(b.text)});
  }
  return boxes;
}

// The texts of the boxes of one key press that advise waiting ("しばらくしてから…") where a box of
// that key press told a full disk ("…空き容量が足り…"): waiting does not make room, so the walks of a
// full disk expect none.
inline std::vector<std::string> waiting_on_a_full_disk(const std::vector<Box>& press) {
  const auto says = [](const Box& b, std::string_view words) { return b.text.find(words) != std::string::npos; };
  std::vector<std::string> out;
  bool full = false;
  for (const Box& b : press) full = full || says(b, "空き容量が足り");
  if (!full) return out;
  for (const Box& b : press)
    if (says(b, "しばらくしてから")) out.push_back(b.text);
  return out;
}

// The boxes of a run with OK alone (the questions left out), as UTF-8.
inline std::vector<std::string> told(const scenario::Program& run) {
  std::vector<std::string> out;
  for (const plat::BoxShown& b : run.env.boxes)
    if (b.buttons == plat::Buttons::Ok) out.push_back(plat::to_utf8(b.text));
  return out;
}

}  // namespace lost_fixture
