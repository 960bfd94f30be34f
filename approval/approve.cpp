// The approval template PX40J02 to PX40J06: one of the form's approvers approves it (F12) or
// rejects it (F8). The decision is written as the decision byte of every slot the approver holds
// in the form record, and as their acted flags and the new status in the register entry. The
// status follows the decisions of every assigned approver (status.h), so no single approver can
// finish a form alone while others are assigned, and a rejection stands whatever the others do.
#include <vector>

#include "app/appstate.h"
#include "app/maint.h"
#include "app/records.h"
#include "approval/approval_texts.h"
#include "approval/guards.h"
#include "approval/moneyscreens.h"
#include "approval/moneyview.h"
#include "approval/status.h"
#include "vmrgui/vmrgui.h"

namespace approval {

namespace maint = app::maint;

namespace {

constexpr uint8_t DECIDED_APPROVE = 1, DECIDED_REJECT = 9;
// A decision acts while the form is still in approval or was decided (a decision may be taken
// again from the approved and rejected lists); not once accounting has it.
constexpr uint8_t DECIDABLE[] = {app::MISYONIN, app::SYONINZUMI, app::SYONINCHU, app::KYAKKA};

// The login user's decision (1 approve, 9 reject) on the form loaded, for every slot they hold:
// nothing is written unless the screen shows a stored form, the user is one of its approvers,
// the register entry still awaits or holds decisions, and the form is stored as loaded.
void DECIDE(const MoneyScreenDef& d, uint8_t decision) {
  app::MoneyScreenState& st = view_state(d);
  const ApprovalTexts& tx = approval_texts();
  if (!st.LOADED) return TELL(tx.NOT_LOADED, d.title);
  const app::KinShinseiTranRecord& loaded = st.LOADED->record;
  const std::vector<int> slots = APPROVER_SLOTS(loaded.SYONINCODE, app::state().LOGIN_SYAINCODE);
  if (slots.empty()) return TELL(tx.NOT_APPROVER, d.title);

  const auto act = [&](app::ShinseiTranRecord& entry) {
    Action a;
    a.form = loaded;
    for (int k : slots) {
      a.form->SYONINSTATUS[static_cast<size_t>(k)] = decision;
      entry.SYONINFLAG[static_cast<size_t>(k)] = 1;
    }
    a.status = APPROVAL_STATUS(a.form->SYONINCODE, a.form->SYONINSTATUS, app::SYONINZUMI);
    // The entry keeps its own id and title: a settlement's entry stays a settlement's.
    a.id = entry.SHINSEIID;
    a.title = entry.SHINSEINAIYOU;
    return a;
  };
  if (ACT_ON_FORM(*st.LOADED, DECIDABLE, true, d.title, st.EARLIER_TRY, act) == Guard::Stay) return;
  MONEY_SCREEN_FINISH(d);
}

// F12 承認.
void APPROVE(const MoneyScreenDef& d) { DECIDE(d, DECIDED_APPROVE); }
// F8 却下.
void REJECT(const MoneyScreenDef& d) { DECIDE(d, DECIDED_REJECT); }

// The events of the five instances, acting on the instance being handled.
const MoneyScreenDef& current() { return *maint::Instance<MoneyScreenDef>::current; }

const maint::ButtonAction BUTTONS[] = {
    {VMR_KEY_ESC, VIEW_BTN_ESC, [] { MONEY_SCREEN_CLOSE(current()); }},
    {VMR_KEY_F8, VIEW_BTN_REJECT, [] { REJECT(current()); }},
    {VMR_KEY_F10, VIEW_BTN_F10, [] { MONEY_SCREEN_CLOSE(current()); }},
    {VMR_KEY_F12, VIEW_BTN_F12, [] { APPROVE(current()); }},
};

const maint::Screen SCREEN{
    .buttons = BUTTONS,
    .load = [] { VIEW_INIT(current()); },
    .close = [] { MONEY_SCREEN_CLOSE(current()); },
};

}  // namespace

void APPROVAL_CREATE(const MoneyScreenDef& d) { VIEW_CREATE(d); }

void APPROVAL_MAIN(const MoneyScreenDef& d) { maint::handle_instance_event(d, SCREEN); }

}  // namespace approval
