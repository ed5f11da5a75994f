// The environment settings' "通知先" for real under the virtual X server: an address added
// there is kept by OK, refused ones are named, and "テスト送信" reaches a receiver on loopback
// and shows its answer.
#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "core/mail/loop_dialog_host.h"
#include "gui/app/env_dlg.h"
#include "gui/notify_address_panel.h"
#include "gui/wx_text.h"
#include "gui_test_support.h"
#include "support/loopback_http_server.h"
#include "support/scripted_prompter.h"

namespace {

LoopbackHttpServer* g_receiver = nullptr;
CScriptedPrompter* g_prompter = nullptr;

void AddTestAndKeep(CEnvDlg& dialog) {
  auto* panel = static_cast<CNotifyAddressPanel*>(dialog.FindWindow(wxASCII_STR("notifyAddresses")));
  ASSERT_NE(panel, nullptr);
  std::string hook = "json://me:hush@127.0.0.1:" + std::to_string(g_receiver->Port()) + "/gui";
  EXPECT_FALSE(panel->AddTyped("json://127.0.0.1:99999/x"));
  EXPECT_TRUE(panel->AddTyped(hook));
  auto* list = static_cast<wxListBox*>(dialog.FindWindow(wxASCII_STR("notifyList")));
  EXPECT_EQ(FromWx(list->GetString(1)),
            "json://me:****@127.0.0.1:" + std::to_string(g_receiver->Port()) + "/gui");
  panel->Select(1);
  panel->TestSelected();
  static_cast<wxTextCtrl*>(dialog.FindWindow(wxASCII_STR("feedCopyPath")))->ChangeValue(ToWx("/srv/www/changes.atom"));
  dialog.EndModal(wxID_OK);
}

}  // namespace

TEST(NotifyAddresses, AnAddressAddedInTheSettingsIsKeptAndItsTestSendArrives) {
  GuiWorld world;
  LoopbackHttpServer receiver;
  receiver.SetDefault([](const HttpRequestRecord&) { return ScriptedResponse::Ok("{\"ok\":true}", "application/json"); });
  CScriptedPrompter prompter;
  g_receiver = &receiver;
  g_prompter = &prompter;
  AppSettings settings;
  settings.m_notifyUrls = "ntfys://ntfy.sh/earlier\n";
  CLoopDialogHost mailHost;
  CEnvDlg::SetShownHook(AddTestAndKeep);
  {
    CEnvDlg dialog(nullptr, settings, prompter, mailHost);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    dialog.StoreInto(settings);
  }
  CEnvDlg::SetShownHook(nullptr);
  std::string hook = "json://me:hush@127.0.0.1:" + std::to_string(receiver.Port()) + "/gui";
  EXPECT_EQ(settings.m_notifyUrls, "ntfys://ntfy.sh/earlier\n" + hook + "\n");
  EXPECT_EQ(settings.m_feedCopyPath, "/srv/www/changes.atom");
  ASSERT_EQ(receiver.RequestCount(), 1u);
  EXPECT_EQ(receiver.Requests()[0].target, "/gui");
  EXPECT_EQ(receiver.Requests()[0].Header("Authorization"), "Basic bWU6aHVzaA==");
  std::vector<std::string> messages = prompter.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("99999"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1], "テスト送信しました。\n\nHTTP 200\n{\"ok\":true}");
}
