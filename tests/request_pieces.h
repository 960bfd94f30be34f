// The pieces of work on requests that the walks of a fault at each write take the user through
// (tests/full_disk_test.cpp, tests/full_disk_again_test.cpp, tests/earlier_try_test.cpp), in the
// office of tests/work_fixture.h: who logs in, what runs before the key press that is walked, the
// press, and the list the piece's form is found in.
#pragma once

#include <functional>

#include "tests/scenario.h"
#include "tests/work_fixture.h"
#include "vmrgui/vmrgui.h"

namespace request_pieces {

using scenario::Program;
using Step = std::function<void(Program&)>;

// Control ids: the money forms' number, 確定, purpose and first description; the quiet label of
// the money screens; the overtime entry's number and hours; the overtime approval's quiet label
// and approve button.
inline constexpr int NUMBER = 5, CONFIRM = 6, PURPOSE = 12, TEKIYOU1 = 15, QUIET = 39;
inline constexpr int OT_NUMBER = 6, OT_HOURS = 14, OT_LABEL = 26, OT_APPROVE = 25;

// A piece of work: its login (nullptr: a program without the login), what runs before its key
// press (after the login), the press, and the list it is found in (nullptr: none).
struct Piece {
  const char* name;
  const char* login;
  Step before;
  Step press;
  const char* list = nullptr;
  bool reads_only = false;  // a read: nothing to save
  bool reopens = false;     // its press opens a screen, which must be closed before it is pressed again
};

// Leaves every screen for the main window, so that the menu can end the program or open a list:
// F10 (はい to its question) closes a form opened from a list, a list, or takes an entry screen
// back to its key entry, which ESC then closes. Each step only where a screen is open.
inline void close_screens(Program& r) {
  for (int i = 0; i < 3; ++i) {
    r.then([&r] {
      if (VMR_GETHWND() > 1) r.env.fkey(10);
    });
    r.then([&r] {
      if (VMR_GETHWND() > 1) r.env.keys_utf8("\x1b");
    });
  }
}

inline const Piece NEW_REQUEST{"NewMoneyRequest", "yamada",
                               [](Program& r) {
                                 r.menu("BuppinKounyu").click(CONFIRM).click(TEKIYOU1).type("本棚\t8000\t1\t");
                               },
                               [](Program& r) { r.fkey(12); }, "ShinseiList"};
// The applicant's list shows his newest request, 00000004, first: F12 opens it for a change.
inline const Piece CHANGE{"ChangeFromTheList", "yamada",
                          [](Program& r) { r.menu("ShinseiList").fkey(12).click(TEKIYOU1).type("\x0b" "本棚\t"); },
                          [](Program& r) { r.fkey(12); }, "ShinseiList"};
inline const Piece DELETION{"MoneyRequestDeleted", "yamada",
                            [](Program& r) { work_fixture::open_from_list(r, "PX40T02", work_fixture::AWAITING, QUIET); },
                            [](Program& r) { r.fkey(9); }, "ShinseiList"};
inline const Piece OVERTIME_REQUEST{"OvertimeRequest", "yamada",
                                    [](Program& r) {
                                      r.menu("ZangyouSinsei").click(7).click(OT_HOURS).type("7.5\t月末の締め処理\t");
                                    },
                                    [](Program& r) { r.fkey(12); }, "ShinseiList"};
inline const Piece OVERTIME_CHANGE{"OvertimeChanged", "yamada",
                                   [](Program& r) {
                                     work_fixture::open_from_list(r, "PX40T01", work_fixture::OVERTIME, QUIET);
                                     r.click(OT_HOURS).type("\x0b" "4\x7f\x7f\x7f\x7f\t");
                                   },
                                   [](Program& r) { r.fkey(12); }, "ShinseiList"};
inline const Piece APPROVAL{"Approval", "sato",
                            [](Program& r) { work_fixture::open_from_list(r, "PX40J02", work_fixture::AWAITING, QUIET); },
                            [](Program& r) { r.fkey(12); }, "SyouninMachiIchiran"};
inline const Piece REJECTION{"Rejection", "sato",
                             [](Program& r) { work_fixture::open_from_list(r, "PX40J02", work_fixture::AWAITING, QUIET); },
                             [](Program& r) { r.fkey(8); }, "SyouninMachiIchiran"};
// Its buttons have no keys.
inline const Piece OVERTIME_APPROVAL{"OvertimeApproval", "sato",
                                     [](Program& r) {
                                       work_fixture::open_from_list(r, "PX40J01", work_fixture::OVERTIME, OT_LABEL);
                                     },
                                     [](Program& r) { r.click(OT_APPROVE); }, "SyouninMachiIchiran"};
inline const Piece CONFIRMATION{"Confirmation", "keiri",
                                [](Program& r) {
                                  work_fixture::open_from_list(r, "PX40K02", work_fixture::CONFIRMABLE, QUIET);
                                },
                                [](Program& r) { r.fkey(12); }, "KeiriSyoninIchiran"};
inline const Piece ADVANCE{"AdvanceSettled", "keiri",
                           [](Program& r) {
                             work_fixture::open_from_list(r, "PX40E02", work_fixture::SETTLEABLE, QUIET);
                             r.type("10000");
                           },
                           [](Program& r) { r.fkey(12); }, "KeiriSyoninIchiran"};
// With its sheet to the preview.
inline const Piece SETTLEMENT{"SettlementSave", "yamada",
                              [](Program& r) {
                                r.menu("BuppinSeisan").click(CONFIRM).click(PURPOSE).type("備品の精算\t\t机\t11500\t2\t");
                              },
                              [](Program& r) { r.fkey(12); }, "ShinseiList"};

}  // namespace request_pieces
