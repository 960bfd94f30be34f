// The program's own texts, as CP932 bytes (converted once from the UTF-8 sources).
#pragma once

#include <string>

namespace vmrpr::text {

const std::string& NOT_QPR_FILE();        // 指定のファイルがＱＰＲ専用ファイルではありません
const std::string& OTHER_VERSION();       // ＱＰＲファイルのバージョンが異なります
const std::string& UNKNOWN_COMMAND();     // 不明なコマンドを感知しました
const std::string& SEQ_READ_CAPTION();    // ＱＰＲシーケンス読込
const std::string& SEQ_READ_FAILED();     // シーケンスファイルの読み込みに失敗しました
const std::string& TRACE_NOT_SHOWN();     // トレースファイルを表示できませんでした
const std::string& TRACE_UNKNOWN();       // 不明なコマンド =
const std::string& ESC_READ_FAILED();     // エクステンドシーケンスファイルの読み込みに失敗しました
const std::string& ESC_UNCLOSED_QUOTE();  // ダブルクォートが閉じられていません
const std::string& ESC_UNKNOWN_KEYWORD(); // 不明なExtendSequenceCommandです
const std::string& PARAMETER_WRONG();     // パラメータが正しくありません
const std::string& FULL_STOP();           // 。
const std::string& FILE_NOT_FOUND();      // 指定のファイル名が見つかりません
const std::string& LOAD_FAILED();         // ファイルの読込に失敗しました
const std::string& OPEN_FILE_CAPTION();   // ファイルを開く
const std::string& NOTICE_CAPTION();      // ＶＭＲＰＲ
const std::string& NOTICE_LINE1();        // ただ今、ドキュメントを印刷中です
const std::string& NOTICE_LINE2();        // 　　　しばらくお待ちください
const std::string& MINCHO();              // ＭＳ 明朝
// 一時ファイルのフォルダ「<folder>」がありません。CR このフォルダを作成するか、環境変数
// <variable> に正しいフォルダを指定してください。
const std::string& TEMP_MISSING_1();
const std::string& TEMP_MISSING_2();
const std::string& TEMP_MISSING_3();

// Captions in plain ASCII.
inline constexpr const char* VMRPR = "VMRPR";
inline constexpr const char* ESC_CAPTION = "Extend Sequence Command Convert";

}  // namespace vmrpr::text
