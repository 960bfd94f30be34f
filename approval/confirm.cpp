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
  app::MoneyScreenState& st = view_state(d);
  const ApprovalTexts& tx = approval_texts();
  if (!st.LOADED) return TELL(tx.NOT_LOADED, d.title);
  const bool request = VMR_GETCHECK(VIEW_ADVANCE_BOX) == 1;

  const std::span<const uint8_t> confirmable = request ? std::span<const uint8_t>(REQUEST_CONFIRMABLE)
                                                       : std::span<const uint8_t>(SETTLEMENT_CONFIRMABLE);
  const auto act = [&](app::ShinseiTranRecord&) {
    Action a;
    a.id = request ? d.request_id : d.settlement_id;
    a.title = request ? d.title : d.settlement_title;
    a.status = request ? app::KARIBARAICHU : app::KANRYOU;
    return a;
  };
  if (ACT_ON_FORM(*st.LOADED, confirmable, false, d.title, st.EARLIER_TRY, act) == Guard::Stay) return;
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
