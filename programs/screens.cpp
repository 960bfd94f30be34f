/*
 * Registers the frame, form, approval and list screens, in that order.
 */
#include "programs/screens.h"

#include "app/frame_screens.h"
#include "approval/screens.h"
#include "forms/screens.h"
#include "lists/screens.h"

void register_all_screens() {
  app::register_frame_screens();
  forms::register_screens();
  approval::register_screens();
  lists::register_screens();
}
