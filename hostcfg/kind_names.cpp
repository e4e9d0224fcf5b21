/*
 * Maps menu kinds to their display names from one constant list that feeds both functions.
 * fillKindNames lays the names over a table first filled with the default text, while namedKinds
 * gives just the numbers.
 */
#include "hostcfg/kind_names.h"

#include <utility>

namespace velt::hostcfg {

namespace {

struct KindName {
  uint16_t kind;
  const char* name;
};

// The order here is the order namedKinds returns. Each number must stay below kKindSlots, because
// fillKindNames indexes the table with it unchecked; the highest, 127, is the last slot.
constexpr KindName kNames[] = {
    {1, "メニュー"},
    {2, "電子掲示板"},
    {3, "ファイル表示"},
    {4, "ファイル編集"},
    {5, "メール(受信)"},
    {6, "メール(送信)"},
    {7, "メール(特定人物宛送信)"},
    {8, "送信メール確認"},
    {9, "時間差チャット"},
    {11, "未読検索"},
    {12, "未読自動表示"},
    {13, "全ファイル検索"},
    {14, "全ファイル自動表示"},
    {15, "未読検索(サブモード)"},
    {21, "パスワード変更"},
    {22, "ログネーム変更"},
    {23, "停止行数変更"},
    {24, "ＥＳＣ－Ｓオフ"},
    {25, "ＥＳＣ－Ｓカラーオン"},
    {26, "テンキーセレクタオン"},
    {27, "テンキーセレクタオフ"},
    {28, "エキスパートモード"},
    {29, "ノーマルモード"},
    {31, "トーク許可・不許可"},
    {32, "ﾃﾞﾌｫﾙﾄプロトコル"},
    {40, "シスオペ呼び出し"},
    {41, "チャット(Room1)"},
    {42, "チャット(Room2)"},
    {43, "チャット(Room3)"},
    {44, "チャット(Room4)"},
    {49, "オンラインウノ"},
    {51, "ＩＤの一覧"},
    {52, "ＩＤの一覧(管理者用)"},
    {53, "アクセス記録一覧"},
    {71, "「碧-RPG」実験"},
    {91, "アクセス者一覧"},
    {92, "メッセージ送信"},
    {98, "非常ログアウト"},
    {99, "通常ログアウト"},
    {100, "会員メンテナンス"},
    {101, "command.com呼び出し"},
    {102, "ログファイルオープン"},
    {103, "ログファイルクローズ"},
    {111, "メールＢＧ起動指示"},
    {112, "セーブＢＧ起動指示"},
    {113, "ＢＢＳＢＧLV1 起動指示"},
    {125, "ＩＤカウンタ設定"},
    {126, "会員登録"},
    {127, "強制アボート"},
};

}  // namespace

void fillKindNames(KindNameTable& table) {
  table.fill("未使用");
  for (const KindName& k : kNames) table[k.kind] = k.name;
}

const std::vector<uint16_t>& namedKinds() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<uint16_t> kinds = [] {
    std::vector<uint16_t> v;
    for (const KindName& k : kNames) v.push_back(k.kind);
    return v;
  }();
  return kinds;
}

}  // namespace velt::hostcfg
