/*
 * Drives the tool-setting and rename dialogs and the BrowseForFolder function by script, and
 * checks what they show, refuse and write back. A test sets the dialog's members, queues a script
 * with OnModal under the dialog's number, then calls DoModal, which runs the script while the
 * dialog is open. The harness records message boxes and passes file and folder requests to
 * callbacks, so scripts and callbacks must be in place before DoModal. The checks after DoModal
 * read the members that the exchange left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/KeldaStrings.h"
#include "frame/NameDialogs.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace kelda;
using ui::test::DialogDriver;

class NameDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterKeldaStrings(); }
  ui::test::Harness h;
  profiletest::Folder folder;
};

TEST_F(NameDialogsTest, NewToolShowsTheFileArgumentAndOkChecksTheTexts) {
  CCommandSettingDialog dlg;
  h.OnModal(985, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(2511), "%F");
    EXPECT_EQ(d.Text(2509), "");
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().Last().text, "項目名が設定されていません。");
    // The mask keeps only the icon bits of the style, so the button bits do not affect the
    // comparison.
    EXPECT_EQ(h.Prompts().Last().style & 0xF0, uint32_t(ui::MB_ICONEXCLAMATION));
    // A refusal moves the focus to the field that failed: the name is checked first, and the
    // command only once a name is there.
    EXPECT_EQ(d.Focused(), 2509u);
    d.SetText(2509, "Viewer");
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().Last().text, "コマンドが設定されていません。");
    EXPECT_EQ(d.Focused(), 2510u);
    EXPECT_TRUE(d.IsOpen());
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  // A refused OK and then Cancel leave the tool as it was.
  EXPECT_EQ(dlg.m_strMenuText, "");

  h.OnModal(985, [&](DialogDriver& d) {
    d.SetText(2509, "Viewer");
    d.SetText(2510, "/usr/bin/view");
    d.SetText(2511, "");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_strMenuText, "Viewer");
  EXPECT_EQ(dlg.m_strCommand, "/usr/bin/view");
  EXPECT_EQ(dlg.m_strParam, "");  // arguments may be empty
}

TEST_F(NameDialogsTest, BrowseButtonsStartFromTheMembers) {
  CCommandSettingDialog dlg;
  dlg.m_strCommand = "/opt/tool/run";
  dlg.m_strFolder = folder.path().string();
  std::string startName, title;
  size_t filters = 0;
  h.chooseFile = [&](ui::FileRequest& r) {
    startName = r.fileName;
    title = r.title;
    filters = r.filters.size();
    // The chosen path has a needless "./" step so that the check below proves it is tidied:
    // /opt/other/./go becomes /opt/other/go.
    r.paths = {"/opt/other/./go"};
    return true;
  };
  std::string startFolder, folderTitle;
  h.chooseFolder = [&](ui::FolderRequest& r) {
    startFolder = r.folder;
    folderTitle = r.title;
    r.folder = "/tmp";
    return true;
  };
  h.OnModal(985, [&](DialogDriver& d) {
    // Text typed here has not reached m_strCommand when the browse button is clicked, so the
    // chooser still starts from /opt/tool/run.
    d.SetText(2510, "/typed/but/not/taken");
    d.Click(2513);
    EXPECT_EQ(d.Text(2510), "/opt/other/go");
    d.Click(2514);
    EXPECT_EQ(d.Text(2512), "/tmp");
    d.SetText(2509, "Go");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(startName, "/opt/tool/run");
  EXPECT_EQ(title, "参照");
  EXPECT_EQ(filters, 5u);
  EXPECT_EQ(startFolder, folder.path().string());
  EXPECT_EQ(folderTitle, "フォルダの選択");
  EXPECT_EQ(dlg.m_strCommand, "/opt/other/go");
  EXPECT_EQ(dlg.m_strFolder, "/tmp");
}

TEST_F(NameDialogsTest, FolderBrowserTakesOnlyFolders) {
  std::string start;
  h.chooseFolder = [&](ui::FolderRequest& r) {
    start = r.folder;
    r.folder = (folder.path() / "no-such").string();
    // True means the user confirmed, so the refusal must come from BrowseForFolder finding that
    // the folder does not exist.
    return true;
  };
  std::string chosen = "unchanged";
  EXPECT_FALSE(BrowseForFolder("/no/such/start", nullptr, &chosen));
  EXPECT_EQ(start, "");  // a start that is no folder selects nothing
  EXPECT_EQ(chosen, "unchanged");
  h.chooseFolder = [&](ui::FolderRequest&) { return false; };
  EXPECT_FALSE(BrowseForFolder(folder.path().string(), nullptr, &chosen));
}

TEST_F(NameDialogsTest, EmptyNameDisablesOk) {
  CRenameDialog dlg;
  dlg.m_strName = "scan001";
  h.OnModal(6300, [&](DialogDriver& d) {
    EXPECT_EQ(d.Dlg().GetWindowText(), "名前の変更");
    EXPECT_EQ(d.Focused(), 6302u);
    EXPECT_EQ(d.Selected(6302), "scan001");
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    d.SetText(6302, "");
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Click(ui::IDOK));
    d.SetText(6302, "scan002");
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_strName, "scan002");
}

// The limit counts as the code page did: a Japanese character takes two places.
TEST_F(NameDialogsTest, NamesLongerThan255PlacesAreRefusedByTheLengthCheck) {
  CRenameDialog dlg;
  h.OnModal(6300, [&](DialogDriver& d) {
    std::string wide;
    // 128 characters of two places each make 256, one over the limit; the 255 letters below take
    // one place each and just fit.
    for (int i = 0; i < 128; ++i) wide += "図";
    d.SetText(6302, wide);
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().size(), 1u);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.Focused(), 6302u);
    d.SetText(6302, std::string(255, 'a'));
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.m_strName.size(), 255u);
}

TEST_F(NameDialogsTest, NamesThatLeaveTheFolderAreAlwaysRefused) {
  // The check flag decides names such as a.b and a;b, while a separator or ".." is refused even
  // with the flag off, as in x..y.
  struct Case {
    const char* name;
    bool check;
    bool accepted;
  } const kCases[] = {
      {"a.b", true, false}, {"a.b", false, true},  {"a/b", false, false}, {"..", false, false},
      {"a\\b", false, false}, {"x..y", false, false}, {"a;b", true, false}, {"a;b", false, true},
      {"図面", true, true},
  };
  for (const Case& c : kCases) {
    CRenameDialog dlg;
    dlg.m_bCharCheck = c.check;
    dlg.m_strName = "start";
    // Prompts left from an earlier case would spoil the emptiness check at the end of the loop.
    h.Prompts().Clear();
    h.OnModal(6300, [&](DialogDriver& d) {
      d.SetText(6302, c.name);
      d.Click(ui::IDOK);
      if (!c.accepted) {
        EXPECT_EQ(h.Prompts().Last().text, "使用できない文字が含まれています。") << c.name;
        EXPECT_EQ(d.Selected(6302), c.name);
        EXPECT_TRUE(d.IsOpen());
        d.Click(ui::IDCANCEL);
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.accepted ? ui::IDOK : ui::IDCANCEL) << c.name;
    EXPECT_EQ(h.Prompts().empty(), c.accepted) << c.name;
  }
}

TEST_F(NameDialogsTest, SaveModeAsksBeforeReplacingAFileNotAFolder) {
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // dialog looks for it.
  std::ofstream(folder.path() / "Plan.CFG") << "x";
  std::filesystem::create_directory(folder.path() / "Sub.CFG");
  CRenameDialog dlg;
  dlg.m_bRenameMode = FALSE;
  dlg.m_strFolder = folder.path().string() + "/";
  dlg.m_strExtension = ".CFG";
  dlg.m_strName = "Plan";
  h.Answer(ui::IDNO);
  h.OnModal(6300, [&](DialogDriver& d) {
    EXPECT_EQ(d.Dlg().GetWindowText(), "名前を付けて保存");
    d.Click(ui::IDOK);
    EXPECT_EQ(h.Prompts().Last().text, "Plan は既に存在します。\n上書きしますか?");
    EXPECT_EQ(h.Prompts().Last().style, uint32_t(ui::MB_YESNO | ui::MB_ICONEXCLAMATION));
    EXPECT_TRUE(d.IsOpen());
    // Cleared so that the empty list after DoModal proves that the existing Sub.CFG, being a
    // folder, raised no question.
    h.Prompts().Clear();
    d.SetText(6302, "Sub");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_TRUE(h.Prompts().empty());

  h.Answer(ui::IDYES);
  // The accepted name Sub was written back, so the name is set again to meet the existing file.
  dlg.m_strName = "Plan";
  h.OnModal(6300, [&](DialogDriver& d) { d.Click(ui::IDOK); });
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

TEST_F(NameDialogsTest, HelpContextsDependOnTheMode) {
  for (BOOL rename : {TRUE, FALSE}) {
    CRenameDialog dlg;
    dlg.m_bRenameMode = rename;
    h.helpTopics.clear();
    h.OnModal(6300, [&](DialogDriver& d) {
      d.Dlg().OnHelpInfo(6302);
      d.Dlg().OnHelpInfo(ui::IDOK);
      d.Dlg().OnHelpInfo(ui::IDCANCEL);
      d.Dlg().OnHelpInfo(6301);
      d.Click(ui::IDCANCEL);
    });
    dlg.DoModal();
    // Only the topic of the name field depends on the mode: 6302 when renaming, 20003 when saving.
    // The other three stay the same.
    EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{rename ? 6302u : 20003u, 99551u, 99651u, 6301u}));
  }
}

}  // namespace
