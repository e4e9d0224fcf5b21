// mkdemo DIR: writes a complete, ready-to-run demo data set into DIR (made
// if missing): VELT.CFG with relative paths and three modem lines that
// answer by themselves, LINES.CFG with three telnet lines on
// 127.0.0.1:2323-2325, a menu tree that offers every command kind, a few
// boards with a first message, rights for all ten levels, four members, the
// operator's texts and a signup questionnaire. It never touches an existing
// data set: when DIR already holds a VELT.CFG it refuses.
//
// Run the host from DIR ("cd DIR && host VELT.CFG"): every path in VELT.CFG
// is relative to the current directory.
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "shared/board_entry.h"
#include "shared/env_config.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/menu_entry.h"
#include "shared/message_record.h"
#include "shared/rights_table.h"
#include "shared/safe_rewrite.h"
#include "shared/signup_records.h"
#include "shared/table_file.h"
#include "shared/velt_log.h"

namespace velt {
namespace {

// The directories under DIR, as stored in VELT.CFG.
constexpr const char* kDataDir = "DATA\\";
constexpr const char* kBoardDir = "BBS\\";
constexpr const char* kMailDir = "MAIL\\";
constexpr const char* kExtDir = "EXT\\";
constexpr const char* kWorkDir = "WORK\\";

// The first message on the news board, and the demo's fixed date for it.
const uint8_t kDemoStamp[7] = {126, 1, 1, 4, 9, 0, 0};

std::string under(const std::string& dir, const std::string& storedPath) {
  return dir + "/" + dos::hostPath(storedPath);
}

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::span<const uint8_t> content(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return rewriteFile(path, content) == 0;
}

// ---- VELT.CFG and LINES.CFG ----

EnvConfig demoEnv() {
  EnvConfig env = defaultEnvConfig();
  for (auto& p : env.boardPath) setFixedString(p, kBoardDir);
  setFixedString(env.extPath, kExtDir);
  setFixedString(env.mailPath, kMailDir);
  setFixedString(env.dataPath, kDataDir);
  setFixedString(env.workPath, kWorkDir);
  // Reset, then answer on the first ring: the modem picks up by itself.
  setFixedString(env.modemCommand[0], "ATZATS0=1");
  setFixedString(env.modemCommand[1], "ATZATS0=1");
  setFixedString(env.modemCommand[2], "ATZATS0=1");
  for (int ch = 1; ch <= 3; ++ch) {
    env.lineModemCommand[ch] = 0;
    env.lineOptions[ch] = 0;  // modem, no line timer, automatic answer
  }
  env.ch1SpeedCode = 7;  // 9600 bps
  env.deletedMailHoldMonths = 1;
  env.mailHoldMonths = 6;
  env.maxMembers = 250;
  env.maxMenus = 120;
  env.maxLines = 3;
  return env;
}

const char* const kLinesCfg =
    "# channel  kind    address          options\r\n"
    "1          telnet  127.0.0.1:2323   utf8\r\n"
    "2          telnet  127.0.0.1:2324   utf8\r\n"
    "3          telnet  127.0.0.1:2325   utf8\r\n";

// ---- MENU.DAT ----

class MenuBuilder {
 public:
  MenuBuilder() : entries_(kMenuFileEntries) {}

  uint8_t add(const char* name, uint16_t kind, const char* jump, uint16_t mask = kAccessEverybody,
              const char* argument = "", uint16_t board = 0) {
    uint8_t index = static_cast<uint8_t>(next_++);
    MenuEntry& e = entries_[index];
    setFixedString(e.menuName, name);
    e.kind = kind;
    e.accessMask = mask;
    e.boardNo = board;
    setFixedString(e.jumpName, jump);
    setFixedString(e.menuArgument, argument);
    return index;
  }

  // Makes the entries the children of a menu, in order; each goes back to it.
  void children(uint8_t parent, const std::vector<uint8_t>& kids) {
    MenuEntry& p = entries_[parent];
    for (size_t i = 0; i < kids.size() && i < kMenuJumpTargets; ++i) {
      p.jumpTarget[i] = kids[i];
      entries_[kids[i]].returnTo = parent;
    }
  }

  const std::vector<MenuEntry>& entries() const { return entries_; }

 private:
  std::vector<MenuEntry> entries_;
  int next_ = 0;
};

std::vector<MenuEntry> demoMenu() {
  MenuBuilder m;
  uint8_t root = m.add("メインメニュー", kKindMenu, "MAIN");

  uint8_t boards = m.add("掲示板", kKindMenu, "BBS");
  m.children(boards, {
                         m.add("お知らせ", kKindBoard, "NEWS", kAccessEverybody, "", 0),
                         m.add("雑談ボード", kKindBoard, "FREE", kAccessEverybody, "", 1),
                         m.add("ファイル置き場", kKindBoard, "FILES", kAccessLowAndUp, "", 2),
                         m.add("未読検索", kKindUnreadSearch, "FIND"),
                         m.add("未読自動表示", kKindUnreadAuto, "AUTO"),
                         m.add("全ファイル検索", kKindAllSearch, "FINDA"),
                         m.add("全ファイル自動表示", kKindAllAuto, "AUTOA"),
                         m.add("未読検索(サブ)", kKindUnreadSubSearch, "FINDS"),
                         m.add("落書き帳", kKindTimeLagChat, "WALL", kAccessEverybody, "WALL"),
                     });

  uint8_t mail = m.add("メール", kKindMenu, "MAIL", kAccessLowAndUp);
  m.children(mail, {
                       m.add("メールを読む", kKindMailReceive, "MREAD", kAccessLowAndUp),
                       m.add("メールを送る", kKindMailSend, "MSEND", kAccessLowAndUp),
                       m.add("シスオペへメール", kKindMailSendFixed, "MSYSOP", kAccessLowAndUp, "SYSOP"),
                       m.add("送信メール確認", kKindSentMail, "MSENT", kAccessLowAndUp),
                   });

  uint8_t chat = m.add("チャット", kKindMenu, "CHAT");
  m.children(chat, {
                       m.add("チャット１", kKindChatRoom1, "CH1"),
                       m.add("チャット２", kKindChatRoom2, "CH2"),
                       m.add("チャット３", kKindChatRoom3, "CH3"),
                       m.add("チャット４", kKindChatRoom4, "CH4"),
                       m.add("電報を送る", kKindTelegram, "TALK"),
                       m.add("アクセス者一覧", kKindWhoList, "WHO"),
                       m.add("シスオペ呼び出し", kKindSysopCall, "CALL"),
                   });

  uint8_t games = m.add("遊び", kKindMenu, "GAME");
  m.children(games, {
                        m.add("オンラインウノ", kKindCardGame, "UNO"),
                        m.add("碧-RPG実験", kKindMapWalk, "RPG"),
                    });

  uint8_t settings = m.add("個人設定", kKindMenu, "SET");
  m.children(settings, {
                           m.add("パスワード変更", kKindPassword, "PASS", kAccessLowAndUp),
                           m.add("ログネーム変更", kKindLogName, "NAME"),
                           m.add("停止行数変更", kKindStopLines, "LINES"),
                           m.add("カラーオフ", kKindColourOff, "COLOFF"),
                           m.add("カラーオン", kKindColourOn, "COLON"),
                           m.add("テンキーオン", kKindTenKeyOn, "TENON"),
                           m.add("テンキーオフ", kKindTenKeyOff, "TENOFF"),
                           m.add("エキスパート", kKindExpertMode, "EXPERT"),
                           m.add("ノーマル", kKindNormalMode, "NORMAL"),
                           m.add("電報許可切替", kKindTalkToggle, "TALKSW"),
                           m.add("転送プロトコル", kKindDefaultProtocol, "PROTO", kAccessLowAndUp),
                       });

  uint8_t info = m.add("情報", kKindMenu, "INFO");
  m.children(info, {
                       m.add("このＢＢＳについて", kKindShowFile, "ABOUT", kAccessEverybody, "ABOUT"),
                       m.add("ＩＤの一覧", kKindIdList, "IDLIST"),
                       m.add("アクセス記録", kKindAccessLog, "ACCESS"),
                       m.add("ヘルプ", kKindShowFile, "HELP", kAccessEverybody, "HELP"),
                   });

  uint8_t signup = m.add("会員登録", kKindSignup, "SIGNUP", kAccessSysopOrGuest);

  uint8_t sysop = m.add("シスオペメニュー", kKindMenu, "SYSOP", kAccessSysopOnly);
  m.children(sysop, {
                        m.add("会員メンテナンス", kKindMemberMaintenance, "MEMBER", kAccessSysopOnly),
                        m.add("ファイル編集", kKindEditFile, "EDIT", kAccessSysopOnly),
                        m.add("管理者用ＩＤ一覧", kKindIdListAdmin, "IDADMIN", kAccessSysopOnly),
                        m.add("command.com", kKindShell, "SHELL", kAccessSysopOnly),
                        m.add("コンソールログ開始", kKindLogOpen, "LOGON", kAccessSysopOnly),
                        m.add("コンソールログ終了", kKindLogClose, "LOGOFF", kAccessSysopOnly),
                        m.add("メールＢＧ起動", kKindMailJob, "MAILBG", kAccessSysopOnly),
                        m.add("セーブＢＧ起動", kKindSaveJob, "SAVEBG", kAccessSysopOnly),
                        m.add("ＢＢＳＢＧ起動", kKindBoardJob, "BBSBG", kAccessSysopOnly),
                        m.add("ＩＤカウンタ設定", kKindIdCounter, "IDCOUNT", kAccessSysopOnly),
                        m.add("強制アボート", kKindAbort, "ABORT", kAccessSysopOnly),
                    });

  uint8_t bye = m.add("ログアウト", kKindLogout, "BYE");
  uint8_t quit = m.add("非常ログアウト", kKindEmergencyLogout, "QUIT");
  m.children(root, {boards, mail, chat, games, settings, info, signup, sysop, bye, quit});
  return m.entries();
}

// ---- BBSLIST.DAT and the first message ----

struct DemoBoard {
  const char* baseName;
  const char* name;
  uint16_t opMask;
};

const DemoBoard kBoards[] = {
    {"NEWS", "お知らせ", 0x02C1},   // read only, in the unread search
    {"FREE", "雑談ボード", 0x0AFF},  // everything, in both searches
    {"FILES", "ファイル置き場", 0x02FF},
};

std::array<BoardEntry, kBoardCount> demoBoards() {
  std::array<BoardEntry, kBoardCount> list{};
  for (size_t i = 0; i < std::size(kBoards); ++i) {
    setFixedString(list[i].baseName, kBoards[i].baseName);
    setFixedString(list[i].boardName, kBoards[i].name);
    list[i].opMask = kBoards[i].opMask;
    list[i].pathNumber = 0;
  }
  return list;
}

const char* const kFirstNews =
    "デモ用の掲示板へようこそ.\r\n"
    "ここはシスオペからのお知らせのボードです.\r\n"
    "雑談ボードにはどなたでも書き込めます.\r\n";

bool writeFirstNews(const std::string& dir) {
  std::string body = kFirstNews;
  MessageRecord r;
  setFixedString(r.title, "ようこそ");
  r.written = 1;
  std::memcpy(r.stamp, kDemoStamp, sizeof r.stamp);
  setFixedString(r.writerId, "SYSOP");
  setFixedString(r.writerName, "シスオペ");
  r.textOffset = 0;
  r.textLength = static_cast<uint32_t>(body.size());
  uint8_t bytes[MessageRecord::kSize];
  r.encode(bytes);
  std::string base = under(dir, std::string(kBoardDir) + "NEWS");
  return writeBytes(base + ".BBS", body) &&
         writeBytes(base + ".IDX", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// ---- USERLV.DAT ----

RightsTable demoRights() {
  RightsTable t{};
  for (int level = 0; level < kRightsLevels; ++level) {
    uint16_t word = 0xFF27;               // read, write, upload, answer by mail
    if (level == 0) word = 0xFF01;        // guests read
    else if (level == 1) word = 0xFF03;   // low level: read and write
    else if (level == 9) word = 0xFF3F;   // sysop: everything
    for (uint16_t& w : t.rows[level].boardRights) w = word;
  }
  return t;
}

// ---- USERID.DAT and USER.DAT ----

struct DemoMember {
  const char* id;
  const char* password;
  const char* logName;
  uint16_t level;
  uint16_t rights;
};

const DemoMember kMembers[] = {
    {"SYSOP", "sysop", "シスオペ", 9, kClassSysop},
    {"GUEST", "", "ゲスト", 0, kClassGuest},
    {"TARO", "taro", "太郎", 2, kClassGeneral},
    {"HANAKO", "hanako", "花子", 2, kClassGeneral},
};

bool writeMembers(const std::string& dir) {
  std::string data = under(dir, std::string(kDataDir));
  int ok = writeTable(data + kUserIdFile, MemberRecord::kSize, std::size(kMembers), [](size_t i, std::span<uint8_t> out) {
    const DemoMember& d = kMembers[i];
    MemberRecord m;
    setFixedString(m.id, d.id);
    setFixedString(m.password, d.password);
    setFixedString(m.logName, d.logName);
    m.memberNo = static_cast<uint16_t>(i);
    m.level = d.level;
    m.stopLines = 20;
    m.options = kOptionColour;
    m.rights = d.rights;
    m.encode(out.subspan<0, MemberRecord::kSize>());
  });
  if (ok != 0) return false;
  // One zero record per member: USER.DAT is never created by the host.
  return writeTable(data + kUserFile, PersonalRecord::kSize, std::size(kMembers),
                    [](size_t, std::span<uint8_t>) {}) == 0;
}

// ---- SIGNUP.CFG ----

struct DemoQuestion {
  const char* name;
  uint16_t size;
  const char* line1;
  const char* line2;
};

const DemoQuestion kQuestions[] = {
    {"お名前", 20, "お名前(本名)を入力してください.", ""},
    {"お住まい", 20, "お住まいの都道府県を入力してください.", "(例: 東京都)"},
    {"連絡先", 40, "メールアドレスなどの連絡先を入力してください.", ""},
};

bool writeSignupConfig(const std::string& dir) {
  std::vector<SignupItem> items(std::size(kQuestions));
  for (size_t i = 0; i < items.size(); ++i) {
    setFixedString(items[i].itemName, kQuestions[i].name);
    items[i].answerSize = kQuestions[i].size;
    setFixedString(items[i].message1, kQuestions[i].line1);
    setFixedString(items[i].message2, kQuestions[i].line2);
  }
  setFixedString(items[0].idHeader, "VL");
  setFixedString(items[0].notifyId, "SYSOP");
  items[0].signupLevel = 2;
  items[0].signupRights = kClassGeneral;
  return saveSignupItems(under(dir, std::string(kDataDir) + kSignupConfigFile), items) == 0;
}

// ---- the operator's texts (Shift-JIS, with "$" macros) ----

struct DemoText {
  const char* name;
  const char* text;
};

const DemoText kTexts[] = {
    {"WELCOME.TXT",
     "====================================================\r\n"
     "  $H へようこそ (バージョン $V)\r\n"
     "  ただいま $T $t です.\r\n"
     "  はじめての方は GUEST でお入りください(パスワードなし).\r\n"
     "====================================================\r\n"},
    {"LOGIN.TXT",
     "$2$N$0 さん, こんにちは. (ID: $I  会員番号: $n)\r\n"
     "前回のアクセス: $F $f から $o まで\r\n"
     "今回のログイン: $L $l\r\n"
     "$3? でヘルプ, BYE でログアウトできます.$0\r\n"},
    {"LOGOUT.TXT",
     "$N さん, ご利用ありがとうございました.\r\n"
     "接続時間は $d でした. またのお越しをお待ちしています.\r\n"},
    {"HELP.TXT",
     "$6メニューの使い方$0\r\n"
     "  番号        メニューの項目を選びます.\r\n"
     "  ジャンプ名  () 内の名前で, どのメニューからでも移動できます.\r\n"
     "  . または 0  前のメニューに戻ります.\r\n"
     "  , または /  メインメニューに戻ります.\r\n"
     "  /T<ch><文>  ch 番の回線に電報を送ります.\r\n"
     "  ?           このヘルプを表示します.\r\n"},
    {"SIGNUP.TXT",
     "$3オンライン会員登録$0\r\n"
     "いくつかの質問にお答えいただくと, その場で会員 ID を発行します.\r\n"
     "登録後はメールとファイル置き場が使えるようになります.\r\n"},
    {"ABOUT.TXT",
     "この BBS は $H のデモ用データで動いています.\r\n"
     "会員: SYSOP (パスワード sysop), TARO (taro), HANAKO (hanako),\r\n"
     "      GUEST (パスワードなし).\r\n"},
};

bool writeTexts(const std::string& dir) {
  for (const DemoText& t : kTexts)
    if (!writeBytes(under(dir, std::string(kDataDir) + t.name), t.text)) return false;
  return true;
}

// A new board has nothing to trim or compact: its day-change jobs count as
// done today, so the first start does not run them.
void stampToday(VeltLog& log) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  log.lastRunDate[0] = static_cast<uint8_t>(local.tm_year);
  log.lastRunDate[1] = static_cast<uint8_t>(local.tm_mon + 1);
  log.lastRunDate[2] = static_cast<uint8_t>(local.tm_mday);
  log.lastRunDate[3] = static_cast<uint8_t>(local.tm_wday);
}

// ---- the whole set ----

// The command that starts the host, for the closing hint: installed, the
// host "hekito" sits beside "hekito-mkdemo"; in the build, "host" is one
// folder above tools/mkdemo. (A bare "host" would be Debian's DNS tool.)
std::string hostCommand(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = fs::path(programPath).parent_path();
  fs::path installed = dir / "hekito";
  if (fs::exists(installed, ec)) return installed.string();
  fs::path built = fs::weakly_canonical(dir / ".." / "host", ec);
  if (!ec && fs::exists(built, ec)) return built.string();
  return "hekito";
}

int makeDemo(const std::string& dir, const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(fs::path(dir) / kEnvFileName, ec)) {
    std::fprintf(stderr, "mkdemo: %s/%s already exists; nothing was written.\n", dir.c_str(), kEnvFileName);
    return 1;
  }
  for (const char* sub : {kDataDir, kBoardDir, kMailDir, kExtDir, kWorkDir}) {
    fs::create_directories(under(dir, sub), ec);
    if (ec) {
      std::fprintf(stderr, "mkdemo: cannot create %s: %s\n", under(dir, sub).c_str(), ec.message().c_str());
      return 1;
    }
  }
  std::string data = under(dir, kDataDir);
  std::vector<MenuEntry> menu = demoMenu();
  std::array<BoardEntry, kBoardCount> boards = demoBoards();
  RightsTable rights = demoRights();
  VeltLog log;
  log.idCounter = 1;
  stampToday(log);
  struct Step {
    const char* what;
    std::function<bool()> write;
  };
  // VELT.CFG comes last, so that a set cut short by an error is not taken
  // for a finished one (and can simply be made again).
  const Step steps[] = {
      {"LINES.CFG", [&] { return writeBytes(dir + "/LINES.CFG", kLinesCfg); }},
      {"MENU.DAT", [&] { return saveMenuFile(data + kMenuFile, menu) == 0; }},
      {"BBSLIST.DAT", [&] { return saveBoardList(data + kBoardListFile, boards) == 0; }},
      {"USERLV.DAT", [&] { return saveRightsTable(data + kRightsFile, rights) == 0; }},
      {"USERID.DAT and USER.DAT", [&] { return writeMembers(dir); }},
      {"SIGNUP.CFG", [&] { return writeSignupConfig(dir); }},
      {"VELTLOG.DAT", [&] { return saveVeltLog(data + kVeltLogFile, log) == 0; }},
      {"the texts", [&] { return writeTexts(dir); }},
      {"the first message", [&] { return writeFirstNews(dir); }},
      {"VELT.CFG", [&] { return saveEnvConfig(dir + "/" + kEnvFileName, demoEnv()) == 0; }},
  };
  for (const Step& s : steps) {
    if (s.write()) continue;
    std::fprintf(stderr, "mkdemo: could not write %s under %s\n", s.what, dir.c_str());
    return 1;
  }
  std::printf("Demo data set written to %s.\n", dir.c_str());
  std::printf("Start it with:  cd %s && %s VELT.CFG\n", dir.c_str(), hostCommand(programPath).c_str());
  std::printf("Call it with:   telnet localhost 2323   (lines 2 and 3: 2324, 2325)\n");
  std::printf("Members: SYSOP/sysop, TARO/taro, HANAKO/hanako, GUEST (no password)\n");
  return 0;
}

}  // namespace
}  // namespace velt

int main(int argc, char** argv) {
  std::string program = velt::runningProgramPath(argv[0]);
  // A first argument starting with "-" is an option (--help), never taken
  // for the directory to write; a directory of such a name can be given as
  // ./-name.
  if (argc != 2 || argv[1][0] == 0 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s DIR\n", std::filesystem::path(program).filename().c_str());
    return 2;
  }
  return velt::makeDemo(argv[1], program);
}
