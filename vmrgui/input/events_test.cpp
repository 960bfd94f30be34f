/*
 * Checks the event queue's capacity, order and empty behaviour, the state getters and setters, and
 * the two rounding helpers, each fixture test starting from reset state.
 */
#include "vmrgui/input/events.h"

#include <gtest/gtest.h>

#include "vmrgui/input/state.h"

namespace {

class EventQueue : public ::testing::Test {
 protected:
  // Resetting keeps queued events and flags from one test from leaking into the next.
  void SetUp() override { vmrgui::reset_state(); }
};

TEST_F(EventQueue, KeepsThirtyTwoEventsInOrderAndDropsTheNext) {
  // The 33rd insert finds no free slot below the last one and is dropped, so exactly 32 reads
  // follow.
  for (int i = 1; i <= 33; ++i) VMR_INSERT_EVENT(static_cast<int16_t>(i), 21);
  for (int i = 1; i <= 32; ++i) {
    EXPECT_EQ(VMR_GETEVENTFIELD(), i);
    EXPECT_EQ(VMR_GETEVENTCODE(), 21);
    VMR_DELETE_EVENT();
  }
  EXPECT_EQ(VMR_GETEVENTFIELD(), 0);
  EXPECT_EQ(VMR_GETEVENTCODE(), 0);
  // Once emptied it takes new events from slot 0 again.
  VMR_INSERT_EVENT(7, 11);
  EXPECT_EQ(VMR_GETEVENTFIELD(), 7);
  // The slot past the 32 usable ones stays free even after the queue is refilled.
  EXPECT_EQ(vmrgui::state().EVENT_QUEUE[32].CODE, 0);
}

TEST_F(EventQueue, HeadReadsAndDeletionOnAnEmptyQueue) {
  VMR_DELETE_EVENT();
  EXPECT_EQ(VMR_GETEVENTCODE(), 0);
  VMR_INSERT_EVENT(0, 0);  // the free pair is no event
  EXPECT_EQ(VMR_GETEVENTCODE(), 0);
  VMR_INSERT_EVENT(5, VMR_EV_LOSTFOCUS);
  VMR_INSERT_EVENT(5, VMR_EV_GOTFOCUS);
  EXPECT_EQ(VMR_GETEVENTFIELD(), 5);
  EXPECT_EQ(VMR_GETEVENTCODE(), VMR_EV_LOSTFOCUS);
  EXPECT_EQ(VMR_GETEVENTCODE(), VMR_EV_LOSTFOCUS);  // reading does not remove
  VMR_DELETE_EVENT();
  EXPECT_EQ(VMR_GETEVENTCODE(), VMR_EV_GOTFOCUS);
}

TEST_F(EventQueue, StateQueriesAndSetters) {
  EXPECT_EQ(VMR_GETLASTKEYSTATE(), 0);
  EXPECT_EQ(VMR_GETLASTMENUSTATE(), 0);
  vmrgui::state().CURRENT_LEVEL = -1;
  EXPECT_EQ(VMR_GETHWND(), -1);
  VMR_SETDIALOGMODAL(2);
  EXPECT_EQ(vmrgui::state().OBJECT_TABLE[0].POSITION, 2);
  VMR_CANCEL_DESTROY();
  EXPECT_EQ(vmrgui::state().CANCEL_DESTROY_FLAG, 1);
}

TEST(Rounding, HalvesAwayFromZeroOrToEven) {
  // Halves split the two helpers: 26.5 goes to 27 away from zero but 26 to even, -0.5 to -1 or 0;
  // 7.4 rounds the same both ways.
  struct Case { double v; int away, even; } cases[] = {
      {26.5, 27, 26}, {27.5, 28, 28}, {-0.5, -1, 0}, {-1.5, -2, -2}, {55.875, 56, 56}, {7.4, 7, 7}};
  for (auto c : cases) {
    EXPECT_EQ(vmrgui::round_away(c.v), c.away) << c.v;
    EXPECT_EQ(vmrgui::round_even(c.v), c.even) << c.v;
  }
}

}  // namespace
