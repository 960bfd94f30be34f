// The screens of the frame itself (login, masters): registered into SCREEN_TABLE at start-up.
#pragma once

namespace app {

void register_frame_screens();

}  // namespace app
