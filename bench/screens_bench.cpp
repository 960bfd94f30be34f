// The waits users see on the screens, each beside an SQLite program doing the same work in the
// same run: the same records, the same selection, the same output bytes (checked once per size).
//
//   work                     ours                                      SQLite peer
//   export of N forms        WRITE_EXPORT_FILE, every state ticked,    one query joining the
//                            the whole year: every form is written     register and the forms in
//                            beside the earlier file, flushed to the   number order, the same CSV
//                            disk and renamed over it                  put in place the same way
//   fill of a list over      LIST_FILL of an open list (rows into      one query in the list's
//   N register entries       its list box): the applicant's two        order (the list's test in
//                            lists, an approver's and accounting's     SQL, no limit) over the
//                                                                      indexes this register has:
//                                                                      its key 1 (the number) and
//                                                                      key 2 (the applicant), so
//                                                                      an applicant's list reads
//                                                                      one applicant's entries
//                                                                      and the others the whole
//                                                                      register; the same row
//                                                                      texts in memory
//   register selection       the library's selection of the whole      -
//                            register alone: what a fill cannot go
//                            below
//   pickers over 10,000      the picker called until its list is       one query, the same rows in
//   employees                shown, then cancelled (ESC queued first)  memory
//   settlement sheet         PRINTSEISANPATER until a stand-in VMRPR   -
//                            is started on the written sheet
//   a decision as a piece    the writes of an approver's decision as   one transaction (WAL,
//   of work                  one piece of work on a request            synchronous=FULL) of the
//                            (app/work.h): its hold, the work record   two rows, the same new
//                            written and flushed, the form and the     values
//                            register entry, the record cleared
//   a decision as two        the same two records as two batches,      -
//   bare batches             without hold or work record: what the
//                            piece of work adds to
//
// The two decisions also count their flushes to the disk per run, the work record's apart.
//
// N is 1,000, 10,000, 100,000 and 1,000,000 (--sizes). Every work runs --reps times (default 7)
// per engine, the engines taking turns; the table gives the median of each in milliseconds of
// the clock with its spread (lowest to highest), the median processor time of ours, the ratio
// of the medians and the goal, and the machine load before and after. The goals: a list at
// most its peer's time from 10,000 entries on and twice it below; a picker at most 1 ms of
// processor time per open and close. The data: register entries of ten money-form ids in turn,
// every status, 50 applicants (some names of two-byte characters, one crossing the applicant
// column's tenth byte), 20 approvers in three slots; one form record under every number, of the
// entry's kind, dated over one year, with quotes in some purposes, one to five priced detail
// lines, negative amounts, and advance lines on requests.
//
//   screens_bench [--reps=N] [--sizes=N,N,...] [--only=text]
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/dbio.h"
#include "app/picker.h"
#include "app/records.h"
#include "app/schema.h"
#include "app/screens.h"
#include "app/work.h"
#include "lists/export.h"
#include "lists/listdefs.h"
#include "bench/figures.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/scripted.h"
#include "printing/sheet.h"
#include "vmrdb/qdb.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace {

constexpr int EMPLOYEES = 10000;
constexpr int DEPARTMENTS = 99;

// Fails the whole run: a figure of work that did not happen measures nothing.
void must(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "failed: %s\n", what.c_str());
  std::exit(1);
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string u8(const char* utf8) { return plat::from_utf8(utf8); }

std::string number8(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%08d", n);
  return b;
}

// ---- the records, built once per size and stored by both engines

const char* const MONEY_IDS[10] = {"PX40T02", "PX40T03", "PX40T04", "PX40T05", "PX40T06",
                                   "PX40T22", "PX40T23", "PX40T24", "PX40T25", "PX40T26"};
const char* const KINDS[5] = {"1", "3", "4", "5", "6"};
const uint8_t STATUSES[7] = {0, 1, 2, 3, 4, 5, 9};

std::string applicant_name(int k) {
  if (k % 3 == 0) return u8("佐藤　花子");
  if (k % 3 == 1) return "a" + u8("鈴木一郎太");  // a character across the column's byte 10
  return "Applicant " + std::to_string(k);
}

app::ShinseiTranRecord entry(int n) {
  app::ShinseiTranRecord r;
  r.SHINSEINUMBER = number8(n);
  r.SYAINNUMBER = std::to_string(1000 + n % 50);
  r.SYAINNAME = applicant_name(n % 50);
  r.SHINSEIID = MONEY_IDS[(n / 7) % 10];
  r.SHINSEINAIYOU = n % 4 == 0 ? u8("物品購入申請書") : "Register entry " + std::to_string(n);
  r.SHINSEISTATUS = STATUSES[n % 7];
  for (size_t k = 0; k < 3; ++k) {
    r.SYONINCODE[k] = std::to_string(2000 + (n + 7 * static_cast<int>(k)) % 20);
    r.SYONINFLAG[k] = static_cast<uint8_t>((n / 3 + static_cast<int>(k)) % 2);
  }
  return r;
}

app::KinShinseiTranRecord form(const app::ShinseiTranRecord& e, int n) {
  app::KinShinseiTranRecord k;
  k.SHINSEINUMBER = e.SHINSEINUMBER;
  k.SYAINNUMBER = e.SYAINNUMBER;
  k.SYAINNAME = e.SYAINNAME;
  k.DENPYOTYPE = KINDS[n % 5];
  char date[16];
  std::snprintf(date, sizeof date, "2026/%02d/%02d", 1 + n % 12, 1 + n % 28);
  k.SHINSEIDATE = date;
  k.MOKUTEKI = {n % 13 == 0 ? u8("会議用\"A4\"用紙") : "purpose of form " + std::to_string(n),
                n % 3 == 0 ? u8("第２会議室") : ""};
  const int lines = 1 + n % 5;
  for (int i = 0; i < 5; ++i) {
    const auto at = static_cast<size_t>(i);
    k.TEKIYOU[at] = i < lines ? u8("コピー用紙") + std::to_string(i + 1) : "";
    k.TANKA[at] = i < lines ? 100 * (n % 97 + 1) * (i + 1) : 0;
    k.SURYOU[at] = static_cast<int16_t>(i < lines ? 1 + (n + i) % 9 : 0);
    k.KINGAKU[at] = k.TANKA[at] * k.SURYOU[at];
  }
  const bool request = e.SHINSEIID[5] == '0';
  k.KARIBARAIFLAG = request ? 1 : 0;
  k.KARIBARAIKINGAKU = request ? 10000 + n % 1000 : 0;
  k.SEISANKINGAKU = request ? (n % 2 ? -300 : 9800) : 0;
  return k;
}

app::SyainMasterRecord employee(int n) {
  app::SyainMasterRecord e;
  e.SYAINCODE = number8(n);
  e.SYAINSEI = n % 2 ? u8("佐藤") : "Sato";
  e.SYAINMEI = n % 3 ? u8("花子") : "Hanako";
  e.SYAINKANA = "SATO HANAKO " + std::to_string(n);
  e.LOGINNAME = "user" + std::to_string(n);
  e.BUSYOCODE = number8(1 + n % DEPARTMENTS).substr(6);
  return e;
}

app::BusyoMasterRecord department(int n) {
  app::BusyoMasterRecord d;
  d.BUSYOCODE = number8(n).substr(6);
  d.BUSYONAME = u8("第") + std::to_string(n) + u8("営業部");
  return d;
}

// ---- our side: the application's database in the working folder

void lib_reset() {
  vmrdb::testing::reset();
  plat::close_all_files();
}

// Inserts the records in batches of 10,000 without the flush to the disk (set-up only).
void lib_store(const app::TableDef& t, const std::vector<std::string>& records) {
  for (size_t at = 0; at < records.size(); at += 10000) {
    const std::vector<std::string> batch(records.begin() + static_cast<ptrdiff_t>(at),
                                         records.begin() + static_cast<ptrdiff_t>(std::min(records.size(), at + 10000)));
    must(app::write_records(t, app::WriteOp::Insert, batch), std::string("store ") + t.name);
  }
}

// ---- the SQLite peer

sqlite3* g_db = nullptr;
void sql_exec(const char* sql) { must(sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
sqlite3_stmt* sql_prepare(const char* sql) {
  sqlite3_stmt* st = nullptr;
  must(sqlite3_prepare_v2(g_db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
  return st;
}
void bind_text(sqlite3_stmt* st, int i, const std::string& v) {
  sqlite3_bind_blob(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
std::string_view column_view(sqlite3_stmt* st, int i) {
  const void* p = sqlite3_column_blob(st, i);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, i)))
           : std::string_view();
}
void step_done(sqlite3_stmt* st) {
  must(sqlite3_step(st) == SQLITE_DONE, "sqlite insert");
  sqlite3_reset(st);
}

// The peer's tables: the fields as columns (texts as blobs of the stored bytes, blank-padded,
// compared byte by byte), each table kept in its key order.
void sql_create(const std::string& file) {
  must(sqlite3_open(file.c_str(), &g_db) == SQLITE_OK, "sqlite open");
  sql_exec(
      "CREATE TABLE reg(number BLOB PRIMARY KEY, employee BLOB, name BLOB, id BLOB, title BLOB,"
      " status INTEGER, code1 BLOB, code2 BLOB, code3 BLOB, flag1 INTEGER, flag2 INTEGER, flag3 INTEGER)"
      " WITHOUT ROWID;"
      "CREATE TABLE kin(number BLOB, kind BLOB, employee BLOB, name BLOB, date BLOB, purpose1 BLOB,"
      " purpose2 BLOB, desc1 BLOB, price1 INTEGER, qty1 INTEGER, amount1 INTEGER, desc2 BLOB,"
      " price2 INTEGER, qty2 INTEGER, amount2 INTEGER, desc3 BLOB, price3 INTEGER, qty3 INTEGER,"
      " amount3 INTEGER, desc4 BLOB, price4 INTEGER, qty4 INTEGER, amount4 INTEGER, desc5 BLOB,"
      " price5 INTEGER, qty5 INTEGER, amount5 INTEGER, total INTEGER, advance_flag INTEGER,"
      " advance INTEGER, settled INTEGER, PRIMARY KEY(number, kind)) WITHOUT ROWID;"
      "CREATE TABLE emp(code BLOB PRIMARY KEY, sei BLOB, mei BLOB, busyo BLOB) WITHOUT ROWID;"
      "CREATE TABLE busyo(code BLOB PRIMARY KEY, name BLOB) WITHOUT ROWID;");
}

void sql_store_register(const std::vector<std::string>& records) {
  sqlite3_stmt* st = sql_prepare("INSERT INTO reg VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
  sql_exec("BEGIN");
  for (const std::string& bytes : records) {
    const app::ShinseiTranRecord r = app::ShinseiTranRecord::decode(bytes);
    bind_text(st, 1, r.SHINSEINUMBER);
    bind_text(st, 2, r.SYAINNUMBER);
    bind_text(st, 3, r.SYAINNAME);
    bind_text(st, 4, r.SHINSEIID);
    bind_text(st, 5, r.SHINSEINAIYOU);
    sqlite3_bind_int(st, 6, r.SHINSEISTATUS);
    for (int k = 0; k < 3; ++k) {
      bind_text(st, 7 + k, r.SYONINCODE[static_cast<size_t>(k)]);
      sqlite3_bind_int(st, 10 + k, r.SYONINFLAG[static_cast<size_t>(k)]);
    }
    step_done(st);
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
}

void sql_store_forms(const std::vector<std::string>& records) {
  sqlite3_stmt* st = sql_prepare(
      "INSERT INTO kin VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  sql_exec("BEGIN");
  for (const std::string& bytes : records) {
    const app::KinShinseiTranRecord k = app::KinShinseiTranRecord::decode(bytes);
    bind_text(st, 1, k.SHINSEINUMBER);
    bind_text(st, 2, k.DENPYOTYPE);
    bind_text(st, 3, k.SYAINNUMBER);
    bind_text(st, 4, k.SYAINNAME);
    bind_text(st, 5, k.SHINSEIDATE);
    bind_text(st, 6, k.MOKUTEKI[0]);
    bind_text(st, 7, k.MOKUTEKI[1]);
    for (int i = 0; i < 5; ++i) {
      const auto at = static_cast<size_t>(i);
      bind_text(st, 8 + 4 * i, k.TEKIYOU[at]);
      sqlite3_bind_int(st, 9 + 4 * i, k.TANKA[at]);
      sqlite3_bind_int(st, 10 + 4 * i, k.SURYOU[at]);
      sqlite3_bind_int(st, 11 + 4 * i, k.KINGAKU[at]);
    }
    sqlite3_bind_int(st, 28, k.GOUKEIKINGAKU);
    sqlite3_bind_int(st, 29, k.KARIBARAIFLAG);
    sqlite3_bind_int(st, 30, k.KARIBARAIKINGAKU);
    sqlite3_bind_int(st, 31, k.SEISANKINGAKU);
    step_done(st);
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
}

void sql_store_masters(const std::vector<std::string>& employees, const std::vector<std::string>& departments) {
  sqlite3_stmt* st = sql_prepare("INSERT INTO emp VALUES(?,?,?,?)");
  sql_exec("BEGIN");
  for (const std::string& bytes : employees) {
    const app::SyainMasterRecord e = app::SyainMasterRecord::decode(bytes);
    bind_text(st, 1, e.SYAINCODE);
    bind_text(st, 2, e.SYAINSEI);
    bind_text(st, 3, e.SYAINMEI);
    bind_text(st, 4, e.BUSYOCODE);
    step_done(st);
  }
  sqlite3_finalize(st);
  st = sql_prepare("INSERT INTO busyo VALUES(?,?)");
  for (const std::string& bytes : departments) {
    const app::BusyoMasterRecord d = app::BusyoMasterRecord::decode(bytes);
    bind_text(st, 1, d.BUSYOCODE);
    bind_text(st, 2, d.BUSYONAME);
    step_done(st);
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
}

// ---- the export, by the peer: the same file

const lists::ExportSelection& export_selection() {
  static const lists::ExportSelection s = [] {
    lists::ExportSelection x;
    for (uint8_t code : STATUSES) x.status[code] = true;
    x.from = "2026/01/01";
    x.to = "2026/12/31";
    return x;
  }();
  return s;
}

void peer_quoted(std::string& line, std::string_view text) {
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += "\",";
}
void peer_number(std::string& line, long long v) {
  char digits[24];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  line += ',';
}

void peer_export(const std::string& path) {
  static const std::string heading =
      u8("\"申請番号\",\"社員番号\",\"社員名\",\"申請日\",\"伝票種別\",\"備考１\",\"備考２\",\"適用\","
         "\"単価\",\"数量\",\"合計\",");
  static const std::string kind_names[5] = {u8("物品購入申請書"), u8("出張旅費申請書"), u8("交通費申請書"),
                                            u8("消耗品購入申請書"), u8("仮払い申請書")};
  static const std::string advance = u8("仮払い額"), settled = u8("仮払い精算額");
  // Every number holds one form here: the join on the kinds "0" to "Z" finds the first.
  sqlite3_stmt* st = sql_prepare(
      "SELECT k.* FROM reg r JOIN kin k ON k.number = r.number AND k.kind BETWEEN CAST('0' AS BLOB) AND CAST('Z' AS BLOB)"
      " WHERE r.status IN (0,1,2,3,4,5,9) AND r.id <> CAST('PX40T01 ' AS BLOB) AND k.date >= ?1 AND k.date <= ?2"
      " ORDER BY r.number");
  bind_text(st, 1, export_selection().from);
  bind_text(st, 2, export_selection().to);
  // As ours replaces the earlier file: the new one beside it, on the disk, then renamed over it.
  const std::string beside = path + ".new";
  FILE* f = std::fopen(beside.c_str(), "wb");
  must(f != nullptr, "peer file");
  std::string line = heading + "\r\n";
  sql_exec("BEGIN");
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string_view kind = column_view(st, 1);
    std::string_view name;
    for (int i = 0; i < 5; ++i)
      if (kind == KINDS[i]) name = kind_names[i];
    for (int c : {0, 2, 3, 4}) peer_quoted(line, column_view(st, c));
    peer_quoted(line, name);
    for (int c : {5, 6, 7}) peer_quoted(line, column_view(st, c));
    for (int c = 8; c <= 10; ++c) peer_number(line, sqlite3_column_int(st, c));
    line += "\r\n";
    for (int i = 1; i < 5; ++i) {
      const int at = 7 + 4 * i;
      if (sqlite3_column_int(st, at + 1) == 0) continue;
      line += ",,,,,,,";
      peer_quoted(line, column_view(st, at));
      for (int c = at + 1; c <= at + 3; ++c) peer_number(line, sqlite3_column_int(st, c));
      line += "\r\n";
    }
    if (sqlite3_column_int(st, 28) != 0) {
      line += ",,,,,,,";
      peer_quoted(line, advance);
      line += "0,0,";
      peer_number(line, sqlite3_column_int(st, 29));
      line += "\r\n,,,,,,,";
      peer_quoted(line, settled);
      line += "0,0,";
      peer_number(line, sqlite3_column_int(st, 30));
      line += "\r\n";
    }
    if (line.size() >= 65536) {
      must(std::fwrite(line.data(), 1, line.size(), f) == line.size(), "peer write");
      line.clear();
    }
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
  must(std::fwrite(line.data(), 1, line.size(), f) == line.size(), "peer write");
  must(std::fflush(f) == 0 && ::fdatasync(::fileno(f)) == 0, "peer flush");
  must(std::fclose(f) == 0, "peer close");
  must(std::rename(beside.c_str(), path.c_str()) == 0, "peer rename");
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  must(folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0, "peer folder flush");
}

// ---- the fill, by the peer: the same rows

struct ListCase {
  const char* list;
  const char* login;
  // The list's record test in SQL (?1 the login code as stored) and its reading order.
  const char* where;
  const char* order;
};
const ListCase LIST_CASES[] = {
    {"PX40L01", "1007", "employee = ?1 AND status IN (0,1,2,4,5,9) AND substr(id,1,6) <> CAST('PX40T2' AS BLOB)", "DESC"},
    {"PX40L21", "1007", "employee = ?1 AND status IN (0,1,2,4,5,9) AND substr(id,1,6) <> CAST('PX40T0' AS BLOB)", "DESC"},
    {"PX40L02", "2003",
     "status IN (0,2) AND ((code1 = ?1 AND flag1 = 0) OR (code2 = ?1 AND flag2 = 0) OR (code3 = ?1 AND flag3 = 0))"
     " AND substr(id,1,6) <> CAST('PX40T2' AS BLOB)",
     "ASC"},
    {"PX40L13", "3001", "status = 3 AND id <> CAST('PX40T01 ' AS BLOB)", "DESC"},
};

const std::string& status_text(int code) {
  static const std::map<int, std::string> texts = {
      {0, u8(" 未承認")}, {1, u8(" 承認済")}, {2, u8(" 承認中")}, {3, u8(" 完了")},
      {4, u8(" 仮払中")}, {5, u8(" 精算待")}, {9, u8(" 却下")}};
  static const std::string none;
  const auto it = texts.find(code);
  return it == texts.end() ? none : it->second;
}

std::string peer_fill_sql(const ListCase& c) {
  return std::string("SELECT number, id, title, name, status FROM reg WHERE ") + c.where + " ORDER BY number " + c.order;
}

// How SQLite reads a list, one line per step of its plan (shown once per size).
std::string peer_plan(const ListCase& c) {
  sqlite3_stmt* st = sql_prepare(("EXPLAIN QUERY PLAN " + peer_fill_sql(c)).c_str());
  std::string plan;
  while (sqlite3_step(st) == SQLITE_ROW) {
    plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    plan += "; ";
  }
  sqlite3_finalize(st);
  return plan;
}

std::vector<std::string> peer_fill(const ListCase& c, bool applicant_column) {
  sqlite3_stmt* st = sql_prepare(peer_fill_sql(c).c_str());
  bind_text(st, 1, app::key_text(c.login, 8));
  std::vector<std::string> rows;
  sql_exec("BEGIN");
  while (sqlite3_step(st) == SQLITE_ROW) {
    if (rows.size() >= static_cast<size_t>(lists::ROW_CAP)) continue;
    std::string row;
    row.reserve(66);
    row += column_view(st, 0);
    row += ' ';
    row += column_view(st, 1);
    row += ' ';
    row += column_view(st, 2);
    if (applicant_column) {
      row += ' ';
      row += app::key_text(column_view(st, 3), 10);
    }
    row += status_text(sqlite3_column_int(st, 4));
    rows.push_back(std::move(row));
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
  return rows;
}

// ---- the pickers, by the peer: the same rows

std::vector<std::string> peer_picker(int which) {
  static const char* const sql[3] = {
      "SELECT code, busyo, sei, mei FROM emp ORDER BY code",
      "SELECT code, name FROM busyo WHERE code BETWEEN CAST('01' AS BLOB) AND CAST('99' AS BLOB) ORDER BY code",
      "SELECT code, sei, mei FROM emp ORDER BY code",
  };
  sqlite3_stmt* st = sql_prepare(sql[which]);
  std::vector<std::string> rows;
  sql_exec("BEGIN");
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      row += column_view(st, c);
      row += ' ';
    }
    rows.push_back(std::move(row));
  }
  sql_exec("COMMIT");
  sqlite3_finalize(st);
  return rows;
}

// ---- the folders of the sizes

std::string g_root;  // the bench's own folder, ending with "/"

std::string size_folder(int n) { return g_root + "n" + std::to_string(n) + "/"; }

// Makes the working folder of size n current, with the library and the peer on its files.
void enter(int n) {
  lib_reset();
  plat::drop_file_views();
  must(plat::change_folder(size_folder(n)) == 0, "folder");
  app::CREATEDATABASE();
  // The work file as the program's start makes it (the one of another folder was closed above).
  app::state().WORK_FILENO = 0;
  app::RECOVER_UNFINISHED_WORK();
  if (g_db) sqlite3_close(g_db);
  must(sqlite3_open((size_folder(n) + "peer.sqlite").c_str(), &g_db) == SQLITE_OK, "sqlite open");
}

void build(int n) {
  std::filesystem::create_directories(size_folder(n));
  must(plat::change_folder(size_folder(n)) == 0, "folder");
  lib_reset();
  plat::set_durable_flush_seam([](int) { return false; });
  app::CREATEDATABASE();
  std::vector<std::string> entries, forms, employees, departments;
  for (int i = 1; i <= n; ++i) {
    const app::ShinseiTranRecord e = entry(i);
    entries.push_back(e.encode());
    forms.push_back(form(e, i).encode());
  }
  for (int i = 1; i <= EMPLOYEES; ++i) employees.push_back(employee(i).encode());
  for (int i = 1; i <= DEPARTMENTS; ++i) departments.push_back(department(i).encode());
  lib_store(app::SHINSEITRAN, entries);
  lib_store(app::KINSHINSEITRAN, forms);
  lib_store(app::SYAINMASTER, employees);
  lib_store(app::BUSYOMASTER, departments);
  plat::set_durable_flush_seam({});
  sql_create(size_folder(n) + "peer.sqlite");
  sql_store_register(entries);
  sql_store_forms(forms);
  sql_store_masters(employees, departments);
  // The indexes of the register's two keys: the number (its primary key) and the applicant.
  sql_exec("CREATE INDEX reg_employee ON reg(employee)");
  sqlite3_close(g_db);
  g_db = nullptr;
}

// ---- the works

enum Engine { OURS, PEER, ENGINES };
const char* const ENGINE_NAME[ENGINES] = {"ours", "sqlite"};

struct Work {
  std::string name;
  int size = 0;       // the folder it runs in
  std::string goal;   // as printed
  double goal_ratio = 0, goal_ms = 0, goal_cpu_ms = 0;
  std::function<void()> check;  // once, before the timed runs: the engines agree
  std::function<void(Engine)> run;
  bool has_peer = true;
  const ListCase* list = nullptr;  // a fill: the list is open while the work runs
};

double timed(const std::function<void()>& f) {
  const double t0 = now_ms();
  f();
  return now_ms() - t0;
}

// The processor time of the process in ms.
double cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::string read_file(const std::string& path) {
  std::string bytes;
  must(plat::read_whole_file(path, bytes), "read " + path);
  return bytes;
}

// The open list's rows as the list box holds them.
std::vector<std::string> list_rows() {
  std::vector<std::string> rows;
  const int count = vmrgui::state().OBJECT_TABLE[7].LAST - 1;
  for (int i = 0; i < count; ++i) rows.push_back(VMR_GETTEXT(7, static_cast<int16_t>(i)));
  return rows;
}

void open_list(const ListCase& c) {
  app::state().LOGIN_SYAINCODE = c.login;
  lists::LIST_CREATE(*lists::list_def(c.list));
  lists::LIST_FILL(*lists::list_def(c.list));  // as its load event does
}
void close_list(const ListCase& c) {
  VMR_DESTROYWINDOW(VMR_GETHWND());
  app::hwnd_of(c.list) = 0;
}

// The rows a picker on `level` showed, from its list box's row file (records of 256 bytes: the
// text, its colour, its length).
std::vector<std::string> picker_rows(int level) {
  std::string bytes = read_file(vmrgui::row_file(level, 1));
  std::vector<std::string> rows;
  for (size_t at = 0; at + 256 <= bytes.size(); at += 256)
    rows.push_back(bytes.substr(at, static_cast<uint8_t>(bytes[at + 255])));
  return rows;
}

// Calls a picker with ESC waiting, so it shows its list and is cancelled.
plat::ScriptedEnv* g_env = nullptr;
void run_picker(int which) {
  g_env->keys(std::string(1, static_cast<char>(plat::KEY_ESC)));
  std::string a, b, c;
  const int16_t r = which == 0 ? app::SYAINSELECT() : which == 1 ? app::BUSYOKENSAKU(a, b) : app::SYAINKENSAKU(a, b, c);
  must(r == 0, "picker cancelled");
}

// ---- a decision on form 00000007: its first decision byte and the entry's first acted flag
// and status, between approved and rejected at each run

int g_flushes = 0, g_work_file_flushes = 0;  // durable flushes, and those of the work file
std::vector<std::string> g_notes;            // printed under the table
uint8_t g_decided = 9;

void decide(Engine e, bool whole) {
  g_decided = g_decided == 1 ? 9 : 1;
  const int n = 7;
  if (e == PEER) {
    sql_exec("BEGIN");
    sqlite3_stmt* st = sql_prepare("UPDATE kin SET settled = ? WHERE number = ? AND kind = ?");
    sqlite3_bind_int(st, 1, g_decided);
    bind_text(st, 2, number8(n));
    bind_text(st, 3, KINDS[n % 5]);
    step_done(st);
    sqlite3_finalize(st);
    st = sql_prepare("UPDATE reg SET status = ?, flag1 = 1 WHERE number = ?");
    sqlite3_bind_int(st, 1, g_decided);
    bind_text(st, 2, number8(n));
    step_done(st);
    sqlite3_finalize(st);
    sql_exec("COMMIT");
    return;
  }
  const app::ShinseiTranRecord e0 = entry(n);
  const app::KinShinseiTranRecord k0 = form(e0, n);
  const std::optional<std::string> form_before = app::stored_record(app::KINSHINSEITRAN, k0.encode());
  const std::optional<std::string> entry_before = app::stored_record(app::SHINSEITRAN, e0.encode());
  must(form_before && !form_before->empty() && entry_before && !entry_before->empty(), "the form and its entry");
  app::KinShinseiTranRecord k = app::KinShinseiTranRecord::decode(*form_before);
  app::ShinseiTranRecord r = app::ShinseiTranRecord::decode(*entry_before);
  k.SYONINSTATUS[0] = g_decided;
  r.SYONINFLAG[0] = 1;
  r.SHINSEISTATUS = g_decided;
  if (!whole) {
    must(app::write_records(app::KINSHINSEITRAN, app::WriteOp::Update, {k.encode()}) &&
             app::write_records(app::SHINSEITRAN, app::WriteOp::Update, {r.encode()}),
         "two batches");
    return;
  }
  const app::RequestHold hold(e0.SHINSEINUMBER);
  must(hold.held(), "the hold");
  const app::RecordChange changes[] = {{&app::KINSHINSEITRAN, *form_before, k.encode()},
                                       {&app::SHINSEITRAN, *entry_before, r.encode()}};
  must(app::write_work(hold, changes).end == app::WorkResult::End::Done, "the piece of work");
}

// The peer commits as a database of such writes would: its log ahead of the tables, each commit
// flushed.
void peer_decision_prepare() {
  sql_exec("PRAGMA journal_mode=WAL");
  sql_exec("PRAGMA synchronous=FULL");
}

std::vector<Work> works(const std::vector<int>& sizes) {
  std::vector<Work> w;
  const std::string ours_csv = "ours.CSV", peer_csv = "peer.CSV";
  for (int n : sizes) {
    Work x;
    x.name = "export of " + std::to_string(n) + " forms";
    x.size = n;
    x.goal = "<= 3x";
    x.goal_ratio = 3;
    x.check = [=] {
      must(lists::WRITE_EXPORT_FILE(ours_csv, export_selection()) == lists::ExportResult::Written, "export");
      peer_export(peer_csv);
      const std::string a = read_file(ours_csv), b = read_file(peer_csv);
      if (a != b) {
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        std::fprintf(stderr, "ours %zu bytes, peer %zu, first difference at %zu:\n%s\n---\n%s\n", a.size(), b.size(),
                     at, a.substr(at > 200 ? at - 200 : 0, 400).c_str(), b.substr(at > 200 ? at - 200 : 0, 400).c_str());
      }
      must(a == b, "the same CSV bytes");
    };
    x.run = [=](Engine e) {
      if (e == OURS) must(lists::WRITE_EXPORT_FILE(ours_csv, export_selection()) == lists::ExportResult::Written, "export");
      else peer_export(peer_csv);
    };
    w.push_back(x);
  }
  for (const ListCase& c : LIST_CASES) {
    for (int n : sizes) {
      Work x;
      x.name = std::string("fill of ") + c.list + " over " + std::to_string(n) + " entries";
      x.size = n;
      x.goal = n < 10000 ? "<= 2x" : "<= 1x";
      x.goal_ratio = n < 10000 ? 2 : 1;
      x.list = &c;
      const bool applicant = lists::list_def(c.list)->applicant_column;
      x.check = [=] {
        open_list(c);
        const std::vector<std::string> ours = list_rows();
        close_list(c);
        const std::vector<std::string> peer = peer_fill(c, applicant);
        if (ours != peer) {
          std::fprintf(stderr, "ours %zu rows, peer %zu\n", ours.size(), peer.size());
          for (size_t i = 0; i < std::min<size_t>(3, std::max(ours.size(), peer.size())); ++i)
            std::fprintf(stderr, "[%s]\n[%s]\n", i < ours.size() ? ours[i].c_str() : "", i < peer.size() ? peer[i].c_str() : "");
        }
        must(ours == peer, std::string("the same rows of ") + c.list);
        std::fprintf(stderr, "%s over %d entries: %zu rows; sqlite: %s\n", c.list, n, ours.size(), peer_plan(c).c_str());
      };
      x.run = [=](Engine e) {
        if (e == OURS) {
          lists::LIST_FILL(*lists::list_def(c.list));
        } else {
          (void)peer_fill(c, applicant);
        }
      };
      w.push_back(x);
    }
  }
  for (int n : sizes) {
    Work x;
    x.name = "register selection alone, " + std::to_string(n) + " entries";
    x.size = n;
    x.goal = "-";
    x.has_peer = false;
    x.run = [=](Engine) {
      app::Selection s(app::SHINSEITRAN, 1, {}, {});
      must(s.count() == n, "the whole register");
    };
    w.push_back(x);
  }
  const int base = sizes.front();
  const char* const picker_names[3] = {"login picker PX40S00 over 10,000 employees", "department picker PX40S01 (99)",
                                       "employee picker PX40S02 over 10,000 employees"};
  for (int p = 0; p < 3; ++p) {
    Work x;
    const std::string name = picker_names[p];
    x.name = name;
    x.size = base;
    x.goal = "<= 1 ms cpu";
    x.goal_cpu_ms = 1;
    x.check = [=] {
      const int level = VMR_GETHWND() + 1;
      run_picker(p);
      must(picker_rows(level) == peer_picker(p), "the same rows of " + name);
    };
    x.run = [=](Engine e) {
      if (e == OURS) run_picker(p);
      else must(!peer_picker(p).empty(), "peer rows");
    };
    w.push_back(x);
  }
  {
    Work x;
    x.name = "settlement sheet written and handed over";
    x.size = base;
    x.goal = "<= 50 ms";
    x.goal_ms = 50;
    x.has_peer = false;
    x.run = [](Engine) {
      must(printing::PRINTSEISANPATER("00000007", u8("仮払い精算書")) == 0, "sheet");
    };
    w.push_back(x);
  }
  for (bool whole : {true, false}) {
    Work x;
    x.name = whole ? "a decision as a piece of work" : "a decision as two bare batches";
    x.size = base;
    x.goal = "-";
    x.has_peer = whole;
    if (whole) {
      x.check = [] {
        // The flushes to the disk of one decision each way: at most one more as a piece of work.
        int flushes = g_flushes;
        decide(OURS, false);
        const int bare = g_flushes - flushes;
        flushes = g_flushes;
        const int work_file = g_work_file_flushes;
        decide(OURS, true);
        const int piece = g_flushes - flushes, record = g_work_file_flushes - work_file;
        char note[200];
        std::snprintf(note, sizeof note,
                      "flushes to the disk of a decision: %d as two bare batches, %d as a piece of work (%d of "
                      "them the work record's): %+d, goal at most +1: %s",
                      bare, piece, record, piece - bare, piece - bare <= 1 ? "met" : "not met");
        g_notes.push_back(note);
        peer_decision_prepare();
      };
    }
    x.run = [=](Engine e) { decide(e, whole); };
    w.push_back(x);
  }
  return w;
}

using bench::load;
using bench::Stat;
using bench::stat_of;

std::vector<int> parse_sizes(const std::string& text) {
  std::vector<int> sizes;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    sizes.push_back(std::max(1, atoi(text.substr(at, end - at).c_str())));
    at = end + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 7;
  std::string only;
  std::vector<int> sizes = {1000, 10000, 100000, 1000000};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--reps=", 0) == 0) reps = std::max(1, atoi(a.c_str() + 7));
    else if (a.rfind("--sizes=", 0) == 0) sizes = parse_sizes(a.substr(8));
    else if (a.rfind("--only=", 0) == 0) only = a.substr(7);
    else {
      std::fprintf(stderr, "usage: screens_bench [--reps=N] [--sizes=N,N,...] [--only=text]\n");
      return 2;
    }
  }
  if (sizes.empty()) return 2;
  char tmpl[] = "/tmp/screens-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return 2;
  g_root = std::string(dir) + "/";
  std::filesystem::create_directory(g_root + "tmp");
  std::filesystem::create_directory(g_root + "etc");
  std::filesystem::create_directories(g_root + "programs/Bin");
  setenv("TEMP", (g_root + "tmp").c_str(), 1);
  setenv("VARNEL_SYSCONFDIR", (g_root + "etc").c_str(), 1);
  plat::ScriptedEnv env;
  env.set_idle_limit(INT64_C(1) << 40);
  plat::set_env(&env);
  g_env = &env;

  // VMRPR is started by its full path in the program's folder: a stand-in there that finds
  // the sheet written.
  plat::testing::set_program_folder(g_root + "programs/");
  must(plat::write_whole_file(g_root + "programs/Bin/VMRPR", "") == 0, "VMRPR stand-in");
  env.fake_program(g_root + "programs/Bin/VMRPR", [](const std::vector<std::string>& args) {
    must(args.size() == 2 && plat::file_exists(args[1]), "the sheet handed over");
    return 0;
  });

  for (int n : sizes) {
    const double t = timed([&] { build(n); });
    std::fprintf(stderr, "records of size %d stored in %.0f ms\n", n, t);
  }
  must(plat::change_folder(size_folder(sizes.front())) == 0, "folder");
  plat::set_durable_flush_seam([](int fn) {
    ++g_flushes;
    if (fn != 0 && fn == app::state().WORK_FILENO) ++g_work_file_flushes;
    return true;
  });
  VMR_SYSTEMINITIALIZE();
  int16_t right = 1000, bottom = 1000;
  VMR_CREATEWINDOW(0, 0, right, bottom, 1, 15, 0);

  const std::string load_before = load();
  std::vector<Work> all = works(sizes);
  std::map<std::string, std::vector<double>> figures;  // "<work>|<engine>" -> ms per repetition
  std::vector<const Work*> done;
  for (const Work& w : all) {
    if (!only.empty() && w.name.find(only) == std::string::npos) continue;
    enter(w.size);
    if (w.check) w.check();
    if (w.list) open_list(*w.list);
    for (int r = 0; r < reps; ++r) {
      for (int k = 0; k < ENGINES; ++k) {
        const Engine e = static_cast<Engine>((k + r) % ENGINES);
        if (e == PEER && !w.has_peer) continue;
        const double cpu0 = cpu_ms();
        const double ms = timed([&] { w.run(e); });
        figures[w.name + "|" + ENGINE_NAME[e]].push_back(ms);
        if (e == OURS) figures[w.name + "|cpu"].push_back(cpu_ms() - cpu0);
        std::fprintf(stderr, "%s, %s, repetition %d: %.2f ms\n", w.name.c_str(), ENGINE_NAME[e], r + 1, ms);
      }
    }
    if (w.list) close_list(*w.list);
    done.push_back(&w);
  }
  lib_reset();
  if (g_db) sqlite3_close(g_db);

  std::printf("\nmedians of %d repetitions in ms, spread lowest-highest; load before %s, after %s\n", reps,
              load_before.c_str(), load().c_str());
  std::printf("%-48s %26s %9s %26s %8s %12s %s\n", "work", "ours", "ours cpu", "sqlite", "ratio", "goal", "met");
  for (const Work* w : done) {
    const Stat ours = stat_of(figures[w->name + "|ours"]);
    const Stat cpu = stat_of(figures[w->name + "|cpu"]);
    const Stat peer = stat_of(figures[w->name + "|sqlite"]);
    char a[64], b[64] = "-", ratio[32] = "-";
    std::snprintf(a, sizeof a, "%.2f (%.2f-%.2f)", ours.median, ours.low, ours.high);
    if (w->has_peer) {
      std::snprintf(b, sizeof b, "%.2f (%.2f-%.2f)", peer.median, peer.low, peer.high);
      std::snprintf(ratio, sizeof ratio, "%.2f", peer.median > 0 ? ours.median / peer.median : 0.0);
    }
    const char* met = "-";
    if (w->goal_ratio > 0) met = peer.median > 0 && ours.median / peer.median <= w->goal_ratio ? "yes" : "no";
    if (w->goal_ms > 0) met = ours.median <= w->goal_ms ? "yes" : "no";
    if (w->goal_cpu_ms > 0) met = cpu.median <= w->goal_cpu_ms ? "yes" : "no";
    std::printf("%-48s %26s %9.2f %26s %8s %12s %s\n", w->name.c_str(), a, cpu.median, b, ratio, w->goal.c_str(), met);
  }
  for (const std::string& note : g_notes) std::printf("%s\n", note.c_str());
  plat::set_durable_flush_seam({});
  plat::set_env(nullptr);
  plat::testing::set_program_folder(std::nullopt);
  std::filesystem::remove_all(dir);
  return 0;
}
