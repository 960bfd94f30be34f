/*
 * Defines each program text as a function that returns the CP932 bytes converted from its UTF-8
 * literal.
 */
#include "printutil/texts.h"

#include "platform/cp932.h"

namespace vmrpr::text {

// Each function keeps its text in a function-local static, so the conversion runs once, on the
// first call, and every later call returns that same string; the macro is undefined after the list
// so that it stays local to this file.
#define VMRPR_TEXT(name, utf8) \
  const std::string& name() { \
    static const std::string s = plat::from_utf8(utf8); \
    return s; \
  }

VMRPR_TEXT(NOT_QPR_FILE, "指定のファイルがＱＰＲ専用ファイルではありません")
VMRPR_TEXT(OTHER_VERSION, "ＱＰＲファイルのバージョンが異なります")
VMRPR_TEXT(UNKNOWN_COMMAND, "不明なコマンドを感知しました")
VMRPR_TEXT(SEQ_READ_CAPTION, "ＱＰＲシーケンス読込")
VMRPR_TEXT(SEQ_READ_FAILED, "シーケンスファイルの読み込みに失敗しました")
VMRPR_TEXT(TRACE_NOT_SHOWN, "トレースファイルを表示できませんでした")
VMRPR_TEXT(TRACE_UNKNOWN, "不明なコマンド = ")
VMRPR_TEXT(ESC_READ_FAILED, "エクステンドシーケンスファイルの読み込みに失敗しました")
VMRPR_TEXT(ESC_UNCLOSED_QUOTE, "ダブルクォートが閉じられていません")
VMRPR_TEXT(ESC_UNKNOWN_KEYWORD, "不明なExtendSequenceCommandです")
VMRPR_TEXT(PARAMETER_WRONG, "パラメータが正しくありません")
VMRPR_TEXT(FULL_STOP, "。")
VMRPR_TEXT(FILE_NOT_FOUND, "指定のファイル名が見つかりません")
VMRPR_TEXT(LOAD_FAILED, "ファイルの読込に失敗しました")
VMRPR_TEXT(OPEN_FILE_CAPTION, "ファイルを開く")
VMRPR_TEXT(NOTICE_CAPTION, "ＶＭＲＰＲ")
VMRPR_TEXT(NOTICE_LINE1, "ただ今、ドキュメントを印刷中です")
VMRPR_TEXT(NOTICE_LINE2, "　　　しばらくお待ちください")
VMRPR_TEXT(MINCHO, "ＭＳ 明朝")
VMRPR_TEXT(TEMP_MISSING_1, "一時ファイルのフォルダ「")
VMRPR_TEXT(TEMP_MISSING_2, "」がありません。\rこのフォルダを作成するか、環境変数 ")
VMRPR_TEXT(TEMP_MISSING_3, " に正しいフォルダを指定してください。")

#undef VMRPR_TEXT

}  // namespace vmrpr::text
