// The fetch request's text block: parsing single lines, whole blocks on disk in text mode,
// and the small operations on the record.
#include <gtest/gtest.h>

#include "core/fetch/fetch_request.h"
#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace {

const char kDefaultBlock[] =
    "\t//{{TOP\r\n"
    "Dest: \r\nTarg: \r\nRefe: \r\nAgen: \r\nUser: \r\nPass: \r\nCook: \r\nProx: \r\n"
    "ByPa: 1\r\nCash: 1\r\nRelo: 0\r\nFram: \r\nMeth: \r\nArgu: \r\nModi: -1\r\nLoad: 0\r\n"
    "Name: \r\nThre: 0\r\nHead: \r\n"
    "\tEND}}//\r\n";

TEST(FetchRequestParseLine, StoresEachKindOfValue) {
  FetchRequest request;
  EXPECT_EQ(request.ParseLine("Targ: http://host/a b \n"), 6);
  EXPECT_EQ(request.m_url, "http://host/a b ");
  EXPECT_EQ(request.ParseLine("\t  Dest: /tmp/x.htm\n"), 0);
  EXPECT_EQ(request.m_savePath, "/tmp/x.htm");
  EXPECT_EQ(request.ParseLine("Modi: 12345\n"), 90);
  EXPECT_EQ(request.m_lastModified, 12345);
  EXPECT_EQ(request.ParseLine("Load: abc\n"), 96);
  EXPECT_EQ(request.m_load, 0);
  EXPECT_EQ(request.ParseLine("Head: a%3a+b%0d%0a\n"), 114);
  EXPECT_EQ(request.m_extraHeaders, "a: b\r\n");
  // Without text-mode translation a carriage return stays part of the value.
  request.ParseLine("Name: page\r\n");
  EXPECT_EQ(request.m_name, "page\r");
}

TEST(FetchRequestParseLine, BoolFieldsAreZeroOnlyForExactlyZero) {
  FetchRequest request;
  request.ParseLine("ByPa: 0\n");
  EXPECT_EQ(request.m_bypassLocal, 0);
  for (const char* line : {"ByPa: 2\n", "ByPa: 00\n", "ByPa: \n"}) {
    request.m_bypassLocal = 0;
    request.ParseLine(line);
    EXPECT_EQ(request.m_bypassLocal, 1) << line;
  }
}

TEST(FetchRequestParseLine, SeriAndThreSetTheSameField) {
  FetchRequest request;
  EXPECT_EQ(request.ParseLine("Seri: 7\n"), 60);
  EXPECT_EQ(request.m_thre, 7);
  EXPECT_EQ(request.ParseLine("Thre: 9\n"), 108);
  EXPECT_EQ(request.m_thre, 9);
}

TEST(FetchRequestParseLine, IgnoresWhatIsNoKey) {
  FetchRequest request;
  FetchRequest untouched;
  EXPECT_EQ(request.ParseLine(nullptr), -1);
  EXPECT_EQ(request.ParseLine(""), -1);
  EXPECT_EQ(request.ParseLine(" \t\n"), -1);
  EXPECT_EQ(request.ParseLine("Dest:\n"), -1);
  EXPECT_EQ(request.ParseLine("Xxxx: 1\n"), -1);
  // Six characters found in the key string, but straddling two slots.
  EXPECT_EQ(request.ParseLine("t: Tar/x\n"), -1);
  EXPECT_EQ(request.ParseLine("dest: x\n"), -1);
  request.ParseLine("Dest: ");
  EXPECT_EQ(request.m_savePath, "");
  EXPECT_EQ(request.m_bypassLocal, untouched.m_bypassLocal);
}

TEST(FetchRequestBlock, DefaultsAreWrittenByteForByteInTextMode) {
  TempFolder folder;
  FetchRequest request;
  ASSERT_EQ(request.TransferFile(folder.File("r.txt"), "w"), 1);
  EXPECT_EQ(folder.ReadBytes("r.txt"), kDefaultBlock);
}

TEST(FetchRequestBlock, EveryFieldSurvivesARoundTrip) {
  TempFolder folder;
  FetchRequest written;
  written.m_user = "ユーザー";
  written.m_password = "p a:ss";
  written.m_userAgent = "Pagewarden1.35";
  written.m_referer = "http://host/ref";
  written.m_url = "http://host/ページ?q=1";
  written.m_method = "POST";
  written.m_formData = "a=1&b=%82%a0";
  written.m_savePath = "/home/u/保存/page.htm";
  written.m_cookie = "k=v; k2=v2";
  written.m_frame = "__Watch_Ann";
  written.m_lastModified = 1700000000;
  written.m_load = 1600000000;
  written.m_name = "名前 ";
  written.m_proxy = "proxy:8080";
  written.m_bypassLocal = 0;
  written.m_useCache = 0;
  written.m_thre = 3;
  written.m_allowRelocation = 1;
  written.m_extraHeaders = "X-One: 1\r\nX-Two: 2";
  ASSERT_EQ(written.TransferFile(folder.File("r.txt"), "w"), 1);

  std::string bytes = folder.ReadBytes("r.txt");
  EXPECT_NE(bytes.find("Head: X%2dOne%3a+1%0d%0aX%2dTwo%3a+2\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("Seri"), std::string::npos);

  FetchRequest read;
  ASSERT_EQ(read.TransferFile(folder.File("r.txt"), "r"), 1);
  EXPECT_EQ(read.m_user, written.m_user);
  EXPECT_EQ(read.m_password, written.m_password);
  EXPECT_EQ(read.m_userAgent, written.m_userAgent);
  EXPECT_EQ(read.m_referer, written.m_referer);
  EXPECT_EQ(read.m_url, written.m_url);
  EXPECT_EQ(read.m_method, written.m_method);
  EXPECT_EQ(read.m_formData, written.m_formData);
  EXPECT_EQ(read.m_savePath, written.m_savePath);
  EXPECT_EQ(read.m_cookie, written.m_cookie);
  EXPECT_EQ(read.m_frame, written.m_frame);
  EXPECT_EQ(read.m_lastModified, written.m_lastModified);
  EXPECT_EQ(read.m_load, written.m_load);
  EXPECT_EQ(read.m_name, written.m_name);
  EXPECT_EQ(read.m_proxy, written.m_proxy);
  EXPECT_EQ(read.m_bypassLocal, 0);
  EXPECT_EQ(read.m_useCache, 0);
  EXPECT_EQ(read.m_thre, 3);
  EXPECT_EQ(read.m_allowRelocation, 1);
  EXPECT_EQ(read.m_extraHeaders, written.m_extraHeaders);
}

TEST(FetchRequestBlock, OnlyTheFirstBlockIsReadAndMissingKeysKeepDefaults) {
  TempFolder folder;
  folder.WriteBytes("r.txt",
                    "text before\r\n\t//{{TOP\r\nTarg: http://a/\r\nUnkn: x\r\n\tEND}}//\r\n"
                    "\t//{{TOP\r\nTarg: http://b/\r\n\tEND}}//\r\n");
  FetchRequest request;
  request.m_name = "stale";
  ASSERT_EQ(request.TransferFile(folder.File("r.txt"), "r"), 1);
  EXPECT_EQ(request.m_url, "http://a/");
  EXPECT_EQ(request.m_name, "");
  EXPECT_EQ(request.m_lastModified, -1);
  EXPECT_EQ(request.m_bypassLocal, 1);
}

TEST(FetchRequestBlock, ABlockCutShortGivesZeroButKeepsWhatWasRead) {
  TempFolder folder;
  folder.WriteBytes("r.txt", "\t//{{TOP\nTarg: http://a/\nName: x\n");
  FetchRequest request;
  EXPECT_EQ(request.TransferFile(folder.File("r.txt"), "r"), 0);
  EXPECT_EQ(request.m_url, "http://a/");
  folder.WriteBytes("none.txt", "no block here\n");
  EXPECT_EQ(request.TransferFile(folder.File("none.txt"), "r"), 0);
  EXPECT_EQ(request.TransferFile(folder.File("missing.txt"), "r"), 0);
}

// Long values survive every save and load whole; a value that holds something like a key
// line sets no other field.
TEST(FetchRequestBlock, LongValuesAreReadWholeAtEveryLoad) {
  TempFolder folder;
  FetchRequest written;
  written.m_url = "http://example.invalid/?" + std::string(5000, 'q') + "Name: injected";
  written.m_cookie = std::string(1500, 'c');
  written.m_formData = std::string(1020, 'f') + "&end=1";
  written.m_extraHeaders = "X-Punct: " + std::string(400, ';') + "\r\nX-Last: 1";
  FetchRequest read = written;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(read.TransferFile(folder.File("r.txt"), "w"), 1);
    read = FetchRequest();
    ASSERT_EQ(read.TransferFile(folder.File("r.txt"), "r"), 1);
  }
  EXPECT_EQ(read.m_url, written.m_url);
  EXPECT_EQ(read.m_cookie, written.m_cookie);
  EXPECT_EQ(read.m_formData, written.m_formData);
  EXPECT_EQ(read.m_extraHeaders, written.m_extraHeaders);
  EXPECT_EQ(read.m_name, "");
}

TEST(FetchRequestBlock, ANulEndsItsValueButNotTheNextLineAndNumbersAreClamped) {
  TempFolder folder;
  folder.WriteBytes("r.txt", std::string("\t//{{TOP\nTarg: http://a/\0tail\nCook: c\n", 38) +
                                 "Modi: 99999999999\nLoad: -99999999999\nThre: 4294967297\n"
                                 "\tEND}}//\n");
  FetchRequest request;
  ASSERT_EQ(request.TransferFile(folder.File("r.txt"), "r"), 1);
  EXPECT_EQ(request.m_url, "http://a/");
  EXPECT_EQ(request.m_cookie, "c");
  EXPECT_EQ(request.m_lastModified, 2147483647);
  EXPECT_EQ(request.m_load, -2147483647 - 1);
  EXPECT_EQ(request.m_thre, 2147483647);
}

TEST(FetchRequestBlock, AFileThatCannotBeWrittenGivesZero) {
  FetchRequest request;
  EXPECT_EQ(request.TransferFile("/nonexistent-folder/r.txt", "w"), 0);
  // A full device: the block never reaches the disk.
  EXPECT_EQ(request.TransferFile("/dev/full", "w"), 0);
}

TEST(FetchRequest, BasicAuthorizationHeaderEncodesUserColonPassword) {
  FetchRequest request;
  EXPECT_EQ(request.BasicAuthorizationHeader(), "Authorization: Basic Og==\r\n");
  request.m_user = "Aladdin";
  request.m_password = "open sesame";
  EXPECT_EQ(request.BasicAuthorizationHeader(),
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");
}

TEST(FetchRequest, RequiredCompanionVersionDependsOnTheFieldsOnlyNewHelpersShow) {
  FetchRequest request;
  request.m_url = "http://host/";
  request.m_cookie = "c";
  request.m_proxy = "p:1";
  EXPECT_EQ(request.RequiredCompanionVersion(), 0);
  const char* lines[] = {"Refe: x", "Argu: x", "User: x", "Head: x"};
  for (const char* line : lines) {
    FetchRequest copy = request;
    copy.ParseLine(line);
    EXPECT_EQ(copy.RequiredCompanionVersion(), 150) << line;
  }
}

}  // namespace
