#include "programs/screens.h"

#include "app/frame_screens.h"
#if VARNEL_HAVE_FORMS
#include "forms/screens.h"
#endif
#if VARNEL_HAVE_APPROVAL
#include "approval/screens.h"
#endif
#if VARNEL_HAVE_LISTS
#include "lists/screens.h"
#endif

void register_all_screens() {
  app::register_frame_screens();
#if VARNEL_HAVE_FORMS
  forms::register_screens();
#endif
#if VARNEL_HAVE_APPROVAL
  approval::register_screens();
#endif
#if VARNEL_HAVE_LISTS
  lists::register_screens();
#endif
}
