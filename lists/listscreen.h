// The list template: one dialog over the request register SHINSEITRAN, one row of text per
// register entry that passes the list's record test, from which the user opens the entry in the
// screen that handles it. The eight lists (listdefs.h) are instances of it and differ only in
// the values of their ListDef.
//
// Row text, CP932, positions 1-based; the fields are copied as stored (blank-padded, trailing
// blanks kept):
//
//   bytes   content
//   1-8     SHINSEINUMBER
//   9       a blank
//   10-17   SHINSEIID (a seven-character id keeps its trailing blank)
//   18      a blank
//   19-48   SHINSEINAIYOU
//   49      a blank                                   } lists with the applicant column only
//   50-59   SYAINNAME cut to 10 bytes at a character; } a two-byte character that would be
//           split there becomes a blank, so the row never shows half a character
//   rest    the status text: a blank and the status word (6 bytes, "完了" and "却下" 4)
//
// So the status word starts at byte 50 without and at byte 61 with the applicant column, and a
// row is at most 66 bytes. The open step reads nothing but the row: the request number, the
// screen id and the status word as they were at the last fill.
//
// Dialog (cells relative to the dialog; A is the list's accent colour):
//
//   id  control       col row width        fore back style  content
//   0   dialog          2   1 80 x 24      A    15   8      the list's title
//   1   label           4   2  9           A    0           first label caption
//   2   framed label   14   2  8           15   0    2      the login user's code
//   3   label          26   2  7           A    0           second label caption
//   4   framed label   35   2 20           15   0    2      the login user's name
//   5   group frame     2   1 76 x 3       A    0           no caption
//   6   framed label    2   4 75           8    15   2      the column heading
//   7   list box        2   5 73, 16 rows  15   0           the rows
//   8   button          2  22 10           13   0    128    "ESC:終了"
//   9   button         53  22 11           13   0    128    "F10:ｷｬﾝｾﾙ"
//   10  button         66  22 11           13   0    128    "F12:決定"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/records.h"

namespace lists {

// At most this many rows in a list: the row counter stops appending when it reaches it.
inline constexpr int ROW_CAP = 500;

enum class Reading { Forward, Backward };  // oldest first / newest first (key 1 order)

// The three shapes of record test.
enum class Shape {
  Own,         // the applicant is the login user
  Approver,    // an approver slot holds the login user (with the slot test below)
  Accounting,  // every applicant's entries
};

// What an approver slot holding the login user must also show.
enum class SlotTest { Unacted, Acted, Any };

// The screen that a row's (trimmed) screen id opens.
struct Route {
  const char* row_id;
  const char* screen_id;
};

struct ListDef {
  const char* id;           // "PX40L01"
  std::string title;        // CP932
  int16_t accent = 0;       // palette index of the dialog, labels 1 and 3 and the group frame
  std::string label1, label3;  // CP932 captions of controls 1 and 3
  bool applicant_column = false;
  Shape shape = Shape::Own;
  std::vector<uint8_t> statuses;  // the SHINSEISTATUS codes the list shows
  SlotTest slots = SlotTest::Any;  // Approver lists
  // Own and Approver lists: an entry whose SHINSEIID begins with these 6 bytes is dropped.
  // Accounting lists drop the overtime request (trimmed id "PX40T01") instead.
  const char* excluded_prefix = "";
  Reading reading = Reading::Forward;
  std::vector<std::string> view_only_words;  // CP932 status words that open a row view-only
  std::vector<Route> routes;
  bool clears_selection_on_close = false;  // SELECTED_REQUEST_NUMBER emptied when it closes
  // The row counter also gains 1 for every entry that passed the status and approver test
  // while it was below the cap, appended or not, so the list shows at most half the cap.
  bool counts_tested = false;
};

// _CREATE of a list: builds its dialog and keeps its level in the handle word; refuses (box)
// while the handle word is not 0. The load event that the screen library queues fills it.
void LIST_CREATE(const ListDef& d);
// _MAIN of a list: handles the event at the head of the screen library's queue.
void LIST_MAIN(const ListDef& d);

// Fills the list box from the register: labels 2 and 4 from the login, the rows in the list's
// reading direction, at most ROW_CAP counted, the selection on the first row;
// LIST_REFRESH_FLAG 0. A register that cannot be read leaves the list empty after a box.
void LIST_FILL(const ListDef& d);
// Opens the selected row: SELECTED_REQUEST_NUMBER and VIEW_ONLY_FLAG from the row, the screen
// of its route (none for an unknown id or an empty list), LIST_REFRESH_FLAG 0.
void LIST_OPEN_ROW(const ListDef& d);
// Closes the list: its dialog level (unless the library closes it on VMR_EV_DESTROY), the
// hand-over number for the lists that empty it, the handle word.
void LIST_CLOSE(const ListDef& d);

// The record tests and the row look at a register record as stored (its 102 bytes, layout in
// app/records.h), in place: the fill decodes no record it passes over.
// True when the entry passes the status and person part of the list's record test; `login` is
// the login user's code, trimmed.
bool LIST_PERSON_TEST(const ListDef& d, std::string_view record, std::string_view login);
// True when the entry's screen id does not drop it from the list.
bool LIST_ID_TEST(const ListDef& d, std::string_view record);
// The row text of an entry (layout at the top).
std::string LIST_ROW_TEXT(const ListDef& d, std::string_view record);
// True when the row's status word is one of the list's view-only words.
bool LIST_VIEW_ONLY(const ListDef& d, const std::string& row);
// The screen id the row's screen id routes to; nullptr when the list has no route for it.
const char* LIST_ROUTE(const ListDef& d, const std::string& row);

}  // namespace lists
