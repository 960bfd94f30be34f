// Puts every screen built into this program into the main loop's screen table: the frame's own
// (login, masters, searches), the entry forms, the approval screens and the lists. The program
// and the whole-program tests call it before start-up.
#pragma once

void register_all_screens();
