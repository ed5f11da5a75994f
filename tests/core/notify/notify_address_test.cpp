// Notification addresses: every form read as its service needs it, wrong forms refused by
// the part that is wrong, and secrets never shown.
#include "core/notify/notify_address.h"

#include <gtest/gtest.h>

namespace {

struct Refused {
  const char* address;
  const char* namedPart;  // a piece of the reason that names what is wrong
};

TEST(NotifyAddressTest, EveryFormIsReadWithItsSecretsMasked) {
  struct Case {
    const char* address;
    const char* masked;
    const char* target;
  };
  const Case cases[] = {
      {"json://hooks.example:8080/in/pw", "json://hooks.example:8080/in/pw", "/in/pw"},
      {"jsons://bob:s%40cret@hooks.example", "jsons://bob:****@hooks.example/", "/"},
      {"ntfys://ntfy.sh/page-alerts", "ntfys://ntfy.sh/page-alerts", "page-alerts"},
      {"ntfy://me:pw@10.0.0.5:81/t_1", "ntfy://me:****@10.0.0.5:81/t_1", "t_1"},
      {"gotify://push.example/sub/AbC.123", "gotify://push.example/sub/****", "/sub"},
      {"slack://T0001/B0002/XyZ999", "slack://T0001/****/****", ""},
      {"discord://123456/tok-en_9", "discord://123456/****", ""},
      {"matrixs://bot:pw@matrix.example/#news", "matrixs://bot:****@matrix.example/#news:matrix.example",
       "#news:matrix.example"},
      {"matrix://syt_token@127.0.0.1:8008/!abc:other.example",
       "matrix://****@127.0.0.1:8008/!abc:other.example", "!abc:other.example"},
      {"tgram://123456:AAH-x_y/-100200", "tgram://****/-100200", "-100200"},
      {"  TGRAM://1:a/@channel  ", "tgram://****/@channel", "@channel"},
  };
  for (const Case& c : cases) {
    NotifyAddress address;
    EXPECT_EQ(ParseNotifyAddress(c.address, address), "") << c.address;
    EXPECT_EQ(MaskedNotifyAddress(c.address), c.masked);
    EXPECT_EQ(address.target, c.target) << c.address;
  }
  NotifyAddress login;
  ParseNotifyAddress("jsons://bob:s%40cret@hooks.example", login);
  EXPECT_EQ(login.password, "s@cret");
  EXPECT_TRUE(login.secure);
}

TEST(NotifyAddressTest, AWrongFormIsRefusedNamingThePart) {
  const Refused cases[] = {
      {"", "空"},
      {"ntfy.sh/alerts", "種類://"},
      {"mailto://a@b", "mailto"},
      {"json://", "ホスト名がありません"},
      {"json://bad_host!/x", "bad_host!"},
      {"json://host:70000/x", "70000"},
      {"json://user@host/x", "ユーザー名:パスワード"},
      {"ntfys://ntfy.sh", "トピックがありません"},
      {"ntfys://ntfy.sh/a/b", "トピック"},
      {"gotify://push.example", "トークン"},
      {"gotify://u:p@push.example/tok", "ログイン"},
      {"slack://T1/B2", "TokenA/TokenB/TokenC"},
      {"discord://abc/token", "WebhookID"},
      {"matrix://matrix.example/#room", "アクセストークン"},
      {"matrix://u:p@matrix.example/room", "ルーム"},
      {"tgram://nocolon/123", "BotToken"},
      {"tgram://1:abc/12x", "ChatID"},
      {"ntfy://ntfy.sh/top ic", "空白"},
      {"json://me:****@hooks.example/in", "****"},
  };
  for (const Refused& c : cases) {
    NotifyAddress address;
    std::string reason = ParseNotifyAddress(c.address, address);
    EXPECT_NE(reason.find(c.namedPart), std::string::npos) << c.address << " -> " << reason;
  }
  // A refused address shows no secret either.
  EXPECT_EQ(MaskedNotifyAddress("slack://T1/secret"), "slack://****");
}

TEST(NotifyAddressTest, AListIsCheckedAndMaskedLineByLine) {
  std::string list = "ntfys://ntfy.sh/a\n\n  discord://1/secret  \n";
  EXPECT_EQ(NotifyAddressLines(list).size(), 2u);
  EXPECT_EQ(CheckNotifyAddressList(list), "");
  EXPECT_EQ(MaskedNotifyAddressList(list), "ntfys://ntfy.sh/a\ndiscord://1/****");
  std::string refused = CheckNotifyAddressList(list + "tgram://1:x/\n");
  EXPECT_EQ(refused.rfind("tgram://****: ", 0), 0u) << refused;
}

}  // namespace
