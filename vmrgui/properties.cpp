// The properties of controls: text, number picture, focus, protection and check marks. Each
// setter paints its change at once.
#include <string>

#include "platform/env.h"
#include "vmrgui/control_util.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

using vmrgui::ObjectRecord;
using vmrgui::state;

namespace {

// Both label kinds count here, so a protected label or extended label is repainted on its own
// background in VMR_SETWINDOWTEXT instead of the greyed colour.
bool is_label(const ObjectRecord& o) {
  return o.KIND == vmrgui::KIND_LABEL || o.KIND == vmrgui::KIND_EXTLABEL;
}

// The box of a check mark or radio circle as the setters repaint it, one pixel wider than the
// creators paint it.
void paint_mark(const ObjectRecord& o, int style) {
  const auto& st = state();
  const int cw = st.CELL_WIDTH, ch = st.CELL_HEIGHT;
  const int x1 = o.COL * cw, y1 = o.ROW * ch, y2 = (o.ROW + 1) * ch - 1;
  // With cells 8 by 20 and a check box at column 2, row 2: x1 = 16, y1 = 40, y2 = 59, and x2 = 16
  // + round_away(2.3f * 8); the float 2.3f widened to double gives 18.399…, which rounds to 18, so
  // x2 = 34. A radio circle at column 2 ends at (2 + 2) * 8 = 32.
  const int x2 = o.KIND == vmrgui::KIND_CHECKBOX
                     ? x1 + vmrgui::round_away(static_cast<double>(2.3f) * cw)
                     : (o.COL + 2) * cw;
  VMR_MAKE_BOX(x1, y1, x2, y2, o.FORE, o.BACK, style);
}

}  // namespace

std::string VMR_GETWINDOWTEXT(int16_t id) {
  static const char* const place = "VMR_GETWINDOWTEXT";
  const ObjectRecord& o = vmrgui::object_at(id, place);
  // Id 0 is exempt from the in-use test, so the text stored for id 0 can be read whatever its
  // record's IN_USE holds; every other id must be in use.
  if (id >= 1 && o.IN_USE == 0) plat::raise_error(vmrgui::ERR_NOT_IN_USE, place);
  return state().CONTROL_TEXT[id];
}

void VMR_SETWINDOWTEXT(int16_t id, std::string_view text) {
  static const char* const place = "VMR_SETWINDOWTEXT";
  auto& st = state();
  const ObjectRecord& o = vmrgui::object_at(id, place);
  // Unlike the getter, id 0 is not exempt here. The message box with the id is shown before the
  // error is raised.
  if (o.IN_USE == 0) {
    plat::msgbox("FIELDNO= " + std::to_string(id), plat::Buttons::Ok, plat::Icon::Stop, "");
    plat::raise_error(vmrgui::ERR_NOT_IN_USE, place);
  }
  // The text is stored whole; fitting, masking and password stars change only what is painted, so
  // VMR_GETWINDOWTEXT returns exactly what was set.
  st.CONTROL_TEXT[id] = std::string(text);
  const int fore = o.FORE;
  const int back = o.PROTECT != 0 && !is_label(o) ? vmrgui::greyed_colour() : o.BACK;
  const std::string& mask = st.CONTROL_MASK[id];
  switch (o.KIND) {
    case vmrgui::KIND_FIELD:
      // Mode 99 is tested before the picture, so a password field shows stars even when it has a
      // mask.
      if (o.MODE == 99) {
        VMR_PRINT(o.COL, o.ROW, VMR_MAKEPASSWORD(vmrgui::fitted(text, o.WIDTH)), fore, back);
      } else if (!mask.empty()) {
        // The picture's result is not fitted to WIDTH; a value too wide for the mask comes back as
        // "%" and the value, and can run past the field.
        VMR_PRINT2(o.COL, o.ROW, vmrgui::NUMBER_PICTURE(text, mask), fore, back);
      } else {
        VMR_PRINT2(o.COL, o.ROW, vmrgui::fitted(text, o.WIDTH), fore, back);
      }
      break;
    case vmrgui::KIND_LABEL:
    case vmrgui::KIND_EXTLABEL:
      VMR_PRINT2(o.COL, o.ROW,
                 mask.empty() ? vmrgui::fitted(text, o.WIDTH) : vmrgui::NUMBER_PICTURE(text, mask),
                 fore, back);
      break;
    case vmrgui::KIND_BUTTON:
      vmrgui::draw_button_caption(o, text, fore, back);
      break;
    case vmrgui::KIND_CHECKBOX:
    case vmrgui::KIND_RADIO:
      // The caption starts three cells right of the mark, at its own length, and uses the window's
      // text colour rather than the control's FORE.
      VMR_PRINT2(o.COL + 3, o.ROW, text, st.WINDOW_FORE, back);
      break;
    default:
      break;
  }
}

// object_at is used and not used_object, so the mask is stored and painted with no in-use test.
// The repaint uses the record's BACK even when the control is protected, and it ignores mode 99.
void VMR_SETFIELDUSAGE(int16_t id, std::string_view mask) {
  auto& st = state();
  const ObjectRecord& o = vmrgui::object_at(id, "VMR_SETFIELDUSAGE");
  st.CONTROL_MASK[id] = std::string(mask);
  // An empty picture takes the mask away: the text shows as an unmasked control shows it.
  const std::string shown = mask.empty() ? vmrgui::fitted(st.CONTROL_TEXT[id], o.WIDTH)
                                         : vmrgui::NUMBER_PICTURE(st.CONTROL_TEXT[id], mask);
  VMR_PRINT(o.COL, o.ROW, shown, o.FORE, o.BACK);
}

void VMR_SETFOCUS(int16_t id) {
  auto& st = state();
  vmrgui::used_object(id, "VMR_SETFOCUS");
  // The screen chose the focus: a clicked button no longer gives it back (see the pump).
  if (st.CLICK_LEVEL == st.CURRENT_LEVEL) st.CLICK_LEVEL = 0;
  // When the focus is already on this id, no event is queued.
  if (st.FOCUS_ID == id) return;
  st.FOCUS_ID = id;
  // A pending focus event for a nonzero field is moved to the new id instead of queuing a second
  // one; a focus event whose field is 0 is passed over.
  for (int i = 0; i < vmrgui::EVENT_SLOTS - 1; ++i) {
    vmrgui::EventSlot& e = st.EVENT_QUEUE[i];
    if (e.CODE == VMR_EV_GOTFOCUS && e.FIELD != 0) {
      e.FIELD = id;
      return;
    }
  }
  VMR_INSERT_EVENT(id, VMR_EV_GOTFOCUS);
}

void VMR_SETPROTECT(int16_t id, int16_t flag) {
  static const char* const place = "VMR_SETPROTECT";
  auto& st = state();
  ObjectRecord& o = vmrgui::used_object(id, place);
  // BACK is set to 1 only while the repaint below runs; the record's own colour is put back
  // afterwards.
  const uint8_t kept_back = o.BACK;
  // A plain label's PROTECT is never changed here, but an extended label's is. Any nonzero flag is
  // stored as 1.
  if (o.KIND != vmrgui::KIND_LABEL) {
    o.PROTECT = flag != 0 ? 1 : 0;
    if (flag != 0) o.BACK = 1;
  }
  switch (o.KIND) {
    case vmrgui::KIND_FIELD:
    case vmrgui::KIND_BUTTON:
    case vmrgui::KIND_CHECKBOX:
    case vmrgui::KIND_RADIO:
      // The repaint goes through VMR_SETWINDOWTEXT with a copy of the stored text, so protected
      // fields, buttons and marks pick up the greyed background.
      VMR_SETWINDOWTEXT(id, std::string(st.CONTROL_TEXT[id]));
      break;
    case vmrgui::KIND_LISTBOX:
    case vmrgui::KIND_COMBO:
      // POSITION - 1 is passed to VMR_SETCURSEL, which repaints the list's rows while BACK is
      // still 1.
      VMR_SETCURSEL(id, static_cast<int16_t>(o.POSITION - 1));
      break;
    default:
      break;
  }
  st.OBJECT_TABLE[id].BACK = kept_back;
}

int16_t VMR_GETPROTECT(int16_t id) { return vmrgui::used_object(id, "VMR_GETPROTECT").PROTECT; }

void VMR_SETCHECK(int16_t id, int16_t check) {
  static const char* const place = "VMR_SETCHECK";
  auto& st = state();
  // The check value is tested before the id is looked up, so a bad value wins over a bad id.
  if (check != 0 && check != 1) plat::raise_error(vmrgui::ERR_BAD_CHECK, place);
  ObjectRecord& o = vmrgui::used_object(id, place);
  if (o.KIND != vmrgui::KIND_CHECKBOX && o.KIND != vmrgui::KIND_RADIO)
    plat::raise_error(vmrgui::ERR_WRONG_KIND, place);
  o.CHECK = static_cast<uint8_t>(check);
  if (o.KIND == vmrgui::KIND_CHECKBOX) {
    paint_mark(o, check == 1 ? BOX_CHECK_TICK : BOX_CHECK);
    return;
  }
  paint_mark(o, check == 1 ? BOX_RADIO_DOT : BOX_RADIO);
  // Clearing a radio button leaves the rest of its group alone, so a group can end with nothing
  // checked.
  if (check == 0) return;
  // Only in-use radio buttons of the same GROUP, from id 1 up to LAST_REFRESH_ID, are cleared.
  // Each one is repainted empty even if it was already clear.
  for (int other = 1; other <= vmrgui::LAST_REFRESH_ID; ++other) {
    ObjectRecord& r = st.OBJECT_TABLE[other];
    if (other == id || r.IN_USE != 1 || r.KIND != vmrgui::KIND_RADIO || r.GROUP != o.GROUP)
      continue;
    r.CHECK = 0;
    paint_mark(r, BOX_RADIO);
  }
}

int16_t VMR_GETCHECK(int16_t id) {
  static const char* const place = "VMR_GETCHECK";
  const ObjectRecord& o = vmrgui::used_object(id, place);
  if (o.KIND != vmrgui::KIND_CHECKBOX && o.KIND != vmrgui::KIND_RADIO)
    plat::raise_error(vmrgui::ERR_WRONG_KIND, place);
  return o.CHECK;
}
