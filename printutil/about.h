// The about box of VMRPR (FORM3) and the notice it shares with the preview window.
#pragma once

#include <QImage>

class QWidget;

namespace vmrpr {

// The one-line copyright notice (top of the preview window, about box).
inline constexpr const char* COPYRIGHT_NOTICE_UTF8 =
    "VMRPR プリントユーティリティ　著作権は本ソフトウェアの作者に帰属します";
// The terms on which the utility may be passed on, three lines.
inline constexpr const char* TERMS_UTF8[3] = {
    "本ソフトウェアは無償で複製し、配布することができます。",
    "配布するときは内容を変えず、この表示を含めてください。",
    "本ソフトウェアの使用によって生じた損害の責任は負いません。",
};

// Shows the about box modally with `owner` disabled meanwhile; 0 when it is closed.
int FORM3_SHOW(QWidget* owner);
// The face the about box draws (tests).
QImage FORM3_FACE();

}  // namespace vmrpr
