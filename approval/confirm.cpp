// The accounting confirmation template PX40K02 to PX40K06: accounting confirms an approved
// request, which becomes 仮払中 (its advance is paid) under its request id, or a settlement
// awaiting it, which becomes 完了 under its settlement id and title. Only the register entry is
// written; the form record is not.

#include "app/appstate.h"
#include "app/maint.h"
#include "app/records.h"
#include "approval/approval_texts.h"
#include "approval/guards.h"
#include "approval/moneyscreens.h"
#include "approval/moneyview.h"
#include "vmrgui/controls.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace maint = app::maint;

namespace {

// A request is confirmed once all its approvers approved it; a settlement while it awaits
// accounting.
constexpr uint8_t REQUEST_CONFIRMABLE[] = {app::SYONINZUMI};
constexpr uint8_t SETTLEMENT_CONFIRMABLE[] = {app::SEISANMACHI};

// F12 確定: the register entry of the form shown moves on by the form's advance flag (the
// check box, which shows the loaded record's flag and cannot be changed).
void CONFIRM(const MoneyScreenDef& d) {
  const app::MoneyScreenState& st = view_state(d);
  const ApprovalTexts& tx = approval_texts();
  if (!st.LOADED) return TELL(tx.NOT_LOADED, d.title);
  const bool request = VMR_GETCHECK(VIEW_ADVANCE_BOX) == 1;

  app::ShinseiTranRecord entry;
  const Guard now = ENTRY_GUARD(st.LOADED->SHINSEINUMBER,
                                request ? std::span<const uint8_t>(REQUEST_CONFIRMABLE)
                                        : std::span<const uint8_t>(SETTLEMENT_CONFIRMABLE),
                                d.title, entry);
  if (now == Guard::GiveUp) return MONEY_SCREEN_FINISH(d);
  if (now == Guard::Stay) return;
  if (!ENTRY_WRITE_AS(entry, d, request, request ? app::KARIBARAICHU : app::KANRYOU))
    return TELL(tx.REGISTER_WRITE_FAILED, d.title);
  MONEY_SCREEN_FINISH(d);
}

// The events of the five instances, acting on the instance being handled.
const MoneyScreenDef& current() { return *maint::Instance<MoneyScreenDef>::current; }

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, VIEW_BTN_ESC, [] { MONEY_SCREEN_CLOSE(current()); }},
    {VMR_KEY_F10, VIEW_BTN_F10, [] { MONEY_SCREEN_CLOSE(current()); }},
    {VMR_KEY_F12, VIEW_BTN_F12, [] { CONFIRM(current()); }},
};

const maint::Screen SCREEN{
    .buttons = BUTTONS,
    .load = [] { VIEW_INIT(current()); },
    .close = [] { MONEY_SCREEN_CLOSE(current()); },
};

}  // namespace

void CONFIRMATION_CREATE(const MoneyScreenDef& d) { VIEW_CREATE(d); }

void CONFIRMATION_MAIN(const MoneyScreenDef& d) { maint::handle_instance_event(d, SCREEN); }

}  // namespace approval
