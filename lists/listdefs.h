// The eight list screens: instances of the list template (listscreen.h) with the values in which
// they differ. Each is opened from one item of the main window's menu and registered in the
// screen table under its id (lists/screens.cpp).
//
//   id       title                 menu item            who             reading
//   PX40L01  申請一覧表            ShinseiList          applicant       newest first
//   PX40L21  精算書一覧表          SeisanIchiran        applicant       newest first
//   PX40L02  未承認申請一覧表      SyouninMachiIchiran  approver        oldest first
//   PX40L03  承認済申請一覧表      SyouninIchiran       approver        newest first
//   PX40L04  却下済申請一覧表      KyakkaIchiran        approver        newest first
//   PX40L11  承認済申請一覧表      KeiriSyoninIchiran   accounting      oldest first
//   PX40L12  仮払い未精算一覧表    Miseisan             accounting      oldest first
//   PX40L13  完了済み申請書一覧表  Seisanzumi           accounting      newest first
#pragma once

#include <string_view>

#include "lists/listscreen.h"

namespace lists {

// The instance of a list id; nullptr for any other id.
const ListDef* list_def(std::string_view id);

void PX40L01_CREATE();
void PX40L01_MAIN();
void PX40L21_CREATE();
void PX40L21_MAIN();
void PX40L02_CREATE();
void PX40L02_MAIN();
void PX40L03_CREATE();
void PX40L03_MAIN();
void PX40L04_CREATE();
void PX40L04_MAIN();
void PX40L11_CREATE();
void PX40L11_MAIN();
void PX40L12_CREATE();
void PX40L12_MAIN();
void PX40L13_CREATE();
void PX40L13_MAIN();

}  // namespace lists
