// Notification addresses: one line such as "ntfys://user:pass@ntfy.example/alerts" names a
// service and where and how to reach it. Parsing refuses an address whose form is wrong
// with a message naming the part that is wrong; masking hides every secret in it (password,
// token), so that an address can be printed, shown and put in a result row.
//
// Forms: json:// jsons:// ([user:pass@]host[:port]/path), ntfy:// ntfys://
// ([user:pass@]host[:port]/topic), gotify:// gotifys:// (host[:port][/path]/token),
// slack://TokenA/TokenB/TokenC, discord://WebhookID/WebhookToken, matrix:// matrixs://
// (user:pass@host[:port]/#room or token@host[:port]/#room, a room also as !id:server),
// tgram://BotToken/ChatID. The names ending in "s" speak HTTPS.
//
// Threads: plain functions and values.
#pragma once

#include <string>
#include <vector>

enum class NotifyService { Json, Ntfy, Gotify, Slack, Discord, Matrix, Telegram };

struct NotifyAddress {
  NotifyService service = NotifyService::Json;
  std::string scheme;  // as written, lower case: "json", "ntfys", ...
  bool secure = false;  // https
  std::string host;     // with its port when one was written ("host:8080")
  std::string user;
  std::string password;  // a secret
  // What follows the host: json's path ("/hook"), ntfy's topic, gotify's path before the
  // token, matrix's room ("#room:server" or "!id:server"), telegram's chat.
  std::string target;
  // The secret parts: gotify's and matrix's token, slack's three, discord's id and token,
  // telegram's bot token.
  std::vector<std::string> tokens;
};

// The address in `text` (surrounding blanks ignored) into `address`; "" when it is valid,
// else the reason, naming the part that is wrong.
std::string ParseNotifyAddress(const std::string& text, NotifyAddress& address);

// The address written with its secrets as "****"; a text that is no valid address keeps
// only its scheme.
std::string MaskedNotifyAddress(const std::string& text);
std::string MaskedNotifyAddress(const NotifyAddress& address);

// The addresses of a list kept one a line; blank lines are skipped.
std::vector<std::string> NotifyAddressLines(const std::string& list);
// The first address of `list` that is refused, with the reason prefixed by the address
// (masked); "" when every one is valid.
std::string CheckNotifyAddressList(const std::string& list);
// The list with every address masked, one a line.
std::string MaskedNotifyAddressList(const std::string& list);
