// Dialogs filled from a description file.
#include <string>

#include "platform/files.h"
#include "tests/testsupport.h"
#include "vmrgui/controls_fixture.h"

namespace vmrgui::testing {
namespace {

class Description : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    VMR_CREATEDIALOG(10, 4, 60, 20, 14, 0, 8, "Desc");
    path = testsupport::fresh_dir() + "/dialog.txt";
  }
  void open(const std::string& text) {
    EXPECT_EQ(plat::write_whole_file(path, text), 0);
    VMR_OPENWINDOW(path);
  }
  const ObjectRecord& o(int id) { return state().OBJECT_TABLE[id]; }
  std::string path;
};

TEST_F(Description, FieldsChecksAndRadios) {
  open("FLD,CODE,2,3,,10,15,0,2,,2\r\n"
       "RDO,KIND1,2,5,Type A,15,0,0,1\r\n"
       "\r\n"                                          // an empty tag: id 3
       "CHK,\"OK,1\", 2, 7,\"Yes, sure: 1\",15,0,0\r\n"
       "OPT,K2,2,9,\"B:2\",15,0,0,1\r\n"
       "FLD,AMT,2,11,ignored,5,15,0,2,\"#,###\",99\r\n"
       "fld,X\r\n");                                   // not tags: ids 7 and 8

  EXPECT_EQ(o(1).KIND, KIND_FIELD);
  EXPECT_EQ(o(1).COL, 12);
  EXPECT_EQ(o(1).ROW, 7);
  EXPECT_EQ(o(1).WIDTH, 10);
  EXPECT_EQ(o(1).MODE, 2);
  EXPECT_EQ(state().CONTROL_TAG[1], "CODE");
  EXPECT_EQ(state().CONTROL_MASK[1], "");
  EXPECT_EQ(state().CONTROL_TEXT[1], "");

  EXPECT_EQ(o(2).KIND, KIND_RADIO);
  EXPECT_EQ(o(2).GROUP, 1);
  EXPECT_EQ(state().CONTROL_TEXT[2], "Type A");
  EXPECT_EQ(state().CONTROL_TAG[2], "KIND1");

  EXPECT_EQ(o(3).IN_USE, 0);

  EXPECT_EQ(o(4).KIND, KIND_CHECKBOX);
  EXPECT_EQ(state().CONTROL_TAG[4], "OK,1");
  EXPECT_EQ(state().CONTROL_TEXT[4], "Yes, sure: 1");
  EXPECT_EQ(o(4).WIDTH, 12);
  EXPECT_EQ(o(4).COL, 12);
  EXPECT_EQ(o(4).ROW, 11);
  EXPECT_EQ(o(4).CHECK, 0);

  EXPECT_EQ(o(5).KIND, KIND_RADIO);
  EXPECT_EQ(state().CONTROL_TEXT[5], "B:2");

  EXPECT_EQ(o(6).KIND, KIND_FIELD);
  EXPECT_EQ(o(6).MODE, 99);
  EXPECT_EQ(state().CONTROL_MASK[6], "#,###");
  EXPECT_EQ(state().CONTROL_TAG[6], "AMT");

  for (int id : {3, 7, 8, 9}) EXPECT_EQ(o(id).IN_USE, 0) << id;
}

TEST_F(Description, UnquotedCommasAndColonsEndTheValue) {
  // The caption is cut at the comma; the rest becomes the next value and shifts the record.
  open("CHK,T,1,1,Yes, sure,15,0,0\r\nRDO,R,1,3,a:b,15,0,0,2\r\n");
  EXPECT_EQ(state().CONTROL_TEXT[1], "Yes");
  // The check box took " sure" as its fill colour (0), 15 as its text colour and the first
  // "0" as its unused number; the line's last "0" was read as the tag of id 2.
  EXPECT_EQ(o(1).BACK, 15);
  EXPECT_EQ(o(2).IN_USE, 0);
  EXPECT_EQ(o(3).KIND, KIND_RADIO);
  EXPECT_EQ(state().CONTROL_TEXT[3], "a");
}

TEST_F(Description, EmptyAndMissingFiles) {
  open("");
  for (int id = 1; id <= 10; ++id) EXPECT_EQ(o(id).IN_USE, 0);
  open("A,B,C\r\nFLD,F,1,1,,3,15,0,2,,2");  // no line end after the last record
  EXPECT_EQ(o(4).KIND, KIND_FIELD);
  EXPECT_EQ(state().CONTROL_TAG[4], "F");
  EXPECT_EQ(error_of([] { VMR_OPENWINDOW("/nonexistent/dialog.txt"); }),
            plat::ERR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace vmrgui::testing
