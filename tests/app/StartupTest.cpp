// Start-up of kelda: the application object in this process (the first instance, driven through
// the window framework's harness) and the real program started as a later instance or alone,
// offscreen. Every test has its own runtime, configuration, data and home folders.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/AppProfile.h"
#include "app/ChildFrame.h"
#include "app/QUILLARNApp.h"
#include "app/QUILLARNDoc.h"
#include "platform/ui/Document.h"
#include "frame/MainFrame.h"
#include "image/DataFolder.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Process.h"
#include "platform/core/Profile.h"
#include "platform/ui/Placement.h"
#include "platform/ui/test/Harness.h"
#include "scan/DetectScanner.h"
#include "scan/ScanDialogLaunch.h"
#include "tests/platform/TestFolder.h"

namespace fs = std::filesystem;
using namespace kelda;

namespace {

// A user of the program: private XDG folders and home, the real program offscreen with its
// prompts written to a log.
class User {
 public:
  // Points the environment at folders below folder_ before anything else in a test runs, so both
  // this process and the programs it starts see them. Only the runtime folder is created here; the
  // tests make the others where they need them, and some rely on a missing one, such as Documents
  // in the home folder.
  User()
      : runtime_("XDG_RUNTIME_DIR", Path("runtime").c_str()),
        config_("XDG_CONFIG_HOME", Path("config").c_str()),
        data_("XDG_DATA_HOME", Path("data").c_str()),
        home_("HOME", Path("home").c_str()),
        cache_("XDG_CACHE_HOME", Path("cache").c_str()),
        platform_("QT_QPA_PLATFORM", "offscreen"),
        log_("KELDA_TEST_PROMPT_LOG", Path("prompts.log").c_str()) {
    // A runtime folder must be open to its owner alone, and create_directories leaves the mode to
    // the umask, so the mode is set afterwards.
    fs::create_directories(Path("runtime"));
    ::chmod(Path("runtime").c_str(), 0700);
  }

  // Called from the constructor's initialisers, when the environment members do not exist yet, so
  // it may use nothing but folder_.
  fs::path Path(const std::string& name) const { return folder_.path() / name; }

  // The real program with these arguments; its exit code.
  int Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{KELDA_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // The bool only selects the overload that takes the whole command line.
    return Run(argv, true);
  }
  // Takes the program as the first argument, so a shell or an installed copy can be run as well. A
  // failed start or a signal fails the test but still returns, and the caller's own comparison
  // follows.
  int Run(const std::vector<std::string>& argv, bool) const {
    plat::SpawnResult r = plat::Spawn(argv);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    return r.exitCode;
  }
  // One line for each prompt, a number, a tab and the text, with line breaks in the text written
  // as a backslash and n. The log grows over all runs of one user, so counts include the earlier
  // runs. A missing log gives an empty list.
  std::vector<std::string> Prompts() const {
    std::vector<std::string> lines;
    std::ifstream in(Path("prompts.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  // Must stay the first member: the paths of the others are built from it, and it is destroyed
  // after they are.
  TestFolder folder_;
  ScopedEnv runtime_, config_, data_, home_, cache_, platform_, log_;
};

// A main frame that records the commands start-up and forwarding send it.
class RecordingFrame : public CStartupFrame {
 public:
  const ui::CommandMap& Commands() const override {
    // Built at the first call and chained to the base class's map, so commands not listed here are
    // still handled there.
    static const ui::CommandMap map(CStartupFrame::Commands(), {
        ui::On<RecordingFrame>(ID_SCAN_BUTTON_LAUNCH, &RecordingFrame::OnScannerButton),
        ui::On<RecordingFrame>(ID_SCAN, &RecordingFrame::OnScan),
    });
    return map;
  }
  void OnScannerButton() { seen.push_back(ID_SCAN_BUTTON_LAUNCH); }
  void OnScan() { seen.push_back(ID_SCAN); }
  std::vector<uint32_t> seen;
};

// The first instance, in this process.
class FirstInstance : public ::testing::Test {
 protected:
  // The profile has to be in place before InitInstance, which reads its values, and so does
  // makeMainFrame, which is how the recording frame gets in.
  void SetUp() override {
    profile_ = std::make_unique<plat::Profile>(user_.Path("profile.ini"));
    SetAppProfile(profile_.get());
    app_ = std::make_unique<CQUILLARNApp>(std::vector<std::string>{}, "kelda");
    app_->makeMainFrame = [this] {
      auto frame = std::make_unique<RecordingFrame>();
      // The application takes the ownership; this pointer is good until app_ is reset.
      frame_ = frame.get();
      return frame;
    };
    ASSERT_TRUE(app_->InitInstance());
  }
  // The application goes first, while the profile it was given still exists. The profile pointer
  // and the two folder paths belong to the process and would otherwise reach the next test.
  void TearDown() override {
    app_.reset();
    SetAppProfile(nullptr);
    img::SetDataFolderPath("");
    img::SetDefaultDocumentFolderPath("");
  }
  // A later start with these arguments: it must end at once with 0.
  void LaterStart(const std::vector<std::string>& args) {
    // Run returns when the other process has ended, so whatever it sent is already waiting when
    // the messages are fetched. The pump then delivers the commands to the frame.
    EXPECT_EQ(user_.Run(args), 0);
    app_->ReceiveInstanceMessages();
    h_.Pump();
  }

  // Declared first, so the private environment is there before the harness and the application,
  // and goes after them.
  User user_;
  ui::test::Harness h_;
  std::unique_ptr<plat::Profile> profile_;
  std::unique_ptr<CQUILLARNApp> app_;
  RecordingFrame* frame_ = nullptr;
};

// The number 5100 is the one the tests pass to OnModal; a change here must be made there too.
const ui::DialogTemplate kScanDialog{5100, "scan", 100, 50, {{ui::IDOK, ui::ControlKind::DefPush, "OK", {10, 10, 40, 14}}}};

}  // namespace

TEST_F(FirstInstance, LaterStartsRaiseItAndForwardOnlyAButtonLaunch) {
  EXPECT_EQ(frame_->GetProp("kelda"), 1);
  LaterStart({});
  LaterStart({"-s"});
  LaterStart({"-r"});                  // an error: nothing forwarded, no message either
  LaterStart({"-StiDevice:x", "-r"});  // likewise
  EXPECT_TRUE(frame_->seen.empty());
  LaterStart({"-StiDevice:\\\\.\\Usbscan0", "-StiEvent:{1}"});
  // A single entry also proves that the four starts before it forwarded nothing.
  EXPECT_EQ(frame_->seen, std::vector<uint32_t>{ID_SCAN_BUTTON_LAUNCH});
  EXPECT_TRUE(user_.Prompts().empty()) << "a later start shows nothing";
  EXPECT_TRUE(h_.Prompts().empty());
}

TEST_F(FirstInstance, ButtonLaunchStartsTheOpenScanDialog) {
  int result = 0;
  // The handler must be registered before DoModal, which runs it while the dialog is open.
  h_.OnModal(5100, [&](ui::test::DialogDriver& d) {
    // The property carries the scanner model and marks the window as a scan dialog; with 17 in its
    // place the next test expects no reaction.
    d.Dlg().SetProp(kScanWindowProperty, 61);
    LaterStart({"-StiDevice:x"});
    EXPECT_FALSE(d.IsOpen()) << "IDOK reached the dialog";
  });
  ui::Dialog dlg(kScanDialog, frame_);
  result = dlg.DoModal();
  EXPECT_EQ(result, ui::IDOK);
  // The dialog took the launch, so it must not reach the frame as a command too.
  EXPECT_TRUE(frame_->seen.empty());
}

TEST_F(FirstInstance, ButtonLaunchIgnoresADialogOfAnotherModel) {
  h_.OnModal(5100, [&](ui::test::DialogDriver& d) {
    d.Dlg().SetProp(kScanWindowProperty, 17);
    LaterStart({"-StiDevice:x"});
    EXPECT_TRUE(d.IsOpen());
    // The launch left the dialog open, so the test has to close it or DoModal would not return.
    d.Key(ui::VK_ESCAPE);
  });
  ui::Dialog dlg(kScanDialog, frame_);
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  // An open dialog of another model still keeps the launch from the frame.
  EXPECT_TRUE(frame_->seen.empty());
}

TEST_F(FirstInstance, OnlyTheTwoRequestsAreHeard) {
  // The comparison is exact: a capital letter, a trailing newline or a doubled word is enough for
  // a message to be dropped.
  for (const char* junk : {"", "Raise", "scanner button\n", "scan", "raise raise"}) app_->OnInstanceMessage(junk);
  h_.Pump();
  EXPECT_TRUE(frame_->seen.empty());
  app_->OnInstanceMessage("scanner button");
  h_.Pump();
  EXPECT_EQ(frame_->seen, std::vector<uint32_t>{ID_SCAN_BUTTON_LAUNCH});
}

TEST_F(FirstInstance, FoldersAndHelp) {
  // The maker's folder and the program's name, wherever the program lies.
  const std::string data = PerUserDataFolder((user_.Path("data")).string(), "kelda");
  EXPECT_EQ(data, (user_.Path("data") / "Veltrane" / "kelda").string() + "/");
  EXPECT_EQ(app_->m_szDataFolder, data);
  EXPECT_EQ(img::DataFolderPath(), data);
  // No ~/Documents: the home folder, not the folder the program was started from.
  EXPECT_EQ(app_->m_szDocumentFolder, user_.Path("home").string() + "/");
  // The ending is added to the full program path; nothing is cut off first.
  EXPECT_EQ(app_->m_strHelpFilePath, plat::ProgramPath().string() + ".chm");

  app_->m_strHelpFilePath = user_.Path("missing.chm").string();
  app_->WinHelp(5, 1);
  ASSERT_EQ(h_.Prompts().size(), 1u);
  EXPECT_EQ(h_.Prompts().Last().text, "Not Exist Html Help File. \n\n   File Path [ " + app_->m_strHelpFilePath + " ]");
  // The answer is true even though only the message about the missing file appeared: the request
  // counts as handled.
  EXPECT_TRUE(app_->ShowControlHelp(frame_, 1200));
  EXPECT_EQ(h_.Prompts().size(), 2u);
  EXPECT_TRUE(h_.helpTopics.empty());

  app_->m_strHelpFilePath = user_.Path("kelda.chm").string();
  // The file only has to exist. The harness notes the topics and does not read the text.
  std::ofstream(app_->m_strHelpFilePath) << "help";
  app_->WinHelp(5, 1);
  EXPECT_TRUE(app_->ShowControlHelp(frame_, 1200));
  EXPECT_EQ(h_.helpTopics, (std::vector<uint32_t>{5, 1200}));

  // With a documents folder, that one.
  fs::create_directories(user_.Path("home") / "Documents");
  // Makes the protected PrepareDataFolders callable, so the folders can be tested without a second
  // start-up.
  struct Folders : CQUILLARNApp {
    using CQUILLARNApp::CQUILLARNApp;
    using CQUILLARNApp::PrepareDataFolders;
  };
  // The name becomes the last part of the data folder, so this application gets one of its own.
  auto second = std::make_unique<Folders>(std::vector<std::string>{}, "kelda-documents");
  ASSERT_TRUE(second->PrepareDataFolders());
  EXPECT_EQ(second->m_szDocumentFolder, (user_.Path("home") / "Documents").string() + "/");
  EXPECT_EQ(second->m_szDataFolder, (user_.Path("data") / "Veltrane" / "kelda-documents").string() + "/");
}

TEST_F(FirstInstance, ControlHelpFallsBackToTheGeneralTopic) {
  // Refuses every control except 999999, the general topic, and notes the order in which it is
  // asked.
  struct Viewer : ui::HelpViewer {
    bool ShowTopic(uint32_t) override { return false; }
    bool ShowControlHelp(ui::Window&, uint32_t id) override {
      ids.push_back(id);
      return id == 999999;
    }
    std::vector<uint32_t> ids;
  } viewer;
  ui::SetHelpViewer(&viewer);
  app_->m_strHelpFilePath = user_.Path("kelda.chm").string();
  std::ofstream(app_->m_strHelpFilePath) << "help";
  EXPECT_TRUE(app_->ShowControlHelp(frame_, 99541));
  EXPECT_EQ(viewer.ids, (std::vector<uint32_t>{99541, 999999}));

  // A viewer that takes neither: the help file's own first topic, as the topic help does.
  struct Refusing : ui::HelpViewer {
    bool ShowTopic(uint32_t) override { return false; }
    bool ShowControlHelp(ui::Window&, uint32_t) override { return false; }
  } refusing;
  ui::SetHelpViewer(&refusing);
  // Counts the last resort in place of opening anything.
  struct HelpApp : CQUILLARNApp {
    using CQUILLARNApp::CQUILLARNApp;
    void DisplayHelpFile() override { ++shown; }
    int shown = 0;
  };
  auto help = std::make_unique<HelpApp>(std::vector<std::string>{}, "kelda-help");
  // The file made above is used again: without an existing help file the message would come before
  // any viewer is asked.
  help->m_strHelpFilePath = app_->m_strHelpFilePath;
  EXPECT_TRUE(help->ShowControlHelp(frame_, 99541));
  EXPECT_EQ(help->shown, 1);
  // The viewers are locals of this test, so the pointer must be taken back before they go.
  ui::SetHelpViewer(nullptr);
}

// The Ctrl-click on the icon switches the service flag on. OK keeps it only with Shift held,
// Cancel leaves it on, and Shift without the Ctrl-click does nothing.
TEST_F(FirstInstance, AboutBoxServiceSwitch) {
  struct Case {
    const char* name;
    bool ctrlClick;
    bool shift;
    bool cancel;
    bool service;
  } cases[] = {
      {"Ctrl-click, OK with Shift", true, true, false, true},
      {"Ctrl-click, OK without Shift", true, false, false, false},
      {"Ctrl-click, Cancel", true, false, true, true},
      {"plain click, OK with Shift", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag lives in the frame and would carry over from the case before.
    frame_->m_bAboutService = FALSE;
    h_.OnModal(CAboutDlg::IDD, [&](ui::test::DialogDriver& d) {
      auto& about = static_cast<CAboutDlg&>(d.Dlg());
      EXPECT_EQ(d.Text(CAboutDlg::kVersion), about.m_strVersion);
      EXPECT_FALSE(about.m_strVersion.empty());
      RECT icon = about.ItemRect(CAboutDlg::kIcon);
      // The middle of the icon, so the click hits it whatever the layout.
      POINT inside{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
      h_.Mouse(about, ui::WM_LBUTTONDOWN, inside, c.ctrlClick ? uint32_t(ui::MK_CONTROL) : 0u);
      h_.Mouse(about, ui::WM_LBUTTONUP, inside, 0);
      if (c.cancel) {
        d.Key(ui::VK_ESCAPE);
        return;
      }
      if (c.shift) {
        // Only the key press is delivered, no release, so Shift still counts as held when OK is
        // clicked.
        ui::Message down;
        down.message = ui::WM_KEYDOWN;
        down.key = ui::VK_SHIFT;
        ui::DeliverInput(about, down);
      }
      d.Click(ui::IDOK);
      // No release was sent, so without this Shift would stay down for the next case.
      ui::ResetKeyState();
    });
    EXPECT_TRUE(h_.Command(*frame_, ID_APP_ABOUT)) << "the application's command";
    EXPECT_EQ(frame_->m_bAboutService, c.service ? TRUE : FALSE);
  }
}

TEST(StartUp, DetectedScannerBecomesTheFramesModel) {
  User user;
  plat::Profile profile(user.Path("profile.ini"));
  SetAppProfile(&profile);
  // Replaces the search for a scanner for the whole process, so it is taken out again at the end
  // of the test.
  scan::SetDetectScannerFunction([](int* model, short* interfaceCode, std::string* device, BOOL, BOOL factory) {
    EXPECT_TRUE(factory) << "\"Manufacture\" is the factory mode";
    *model = 61;
    *interfaceCode = 3;
    *device = "usb:001:004";
    return TRUE;
  });
  {
    // The inner block ends the application and the harness before the profile pointer is cleared.
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{"-T", "-Manufacture"}, "kelda");
    ASSERT_TRUE(app.InitInstance());
    CStartupFrame* frame = app.GetMainFrame();
    EXPECT_EQ(frame->m_nScannerModel, 61);
    EXPECT_EQ(frame->m_scanSettings.m_nInterface, 3);
    EXPECT_EQ(frame->m_scanSettings.m_strDeviceName, "usb:001:004");
    EXPECT_FALSE(frame->m_scanSettings.m_bNetworkConnect);
    // Finding a scanner is not scanning: the exit code is 1 only after a page was scanned.
    EXPECT_EQ(app.ExitInstance(), 0);
  }
  scan::SetDetectScannerFunction({});
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

TEST(StartUp, PlacementAndQuitWithoutAWindow) {
  User user;
  plat::Profile profile(user.Path("profile.ini"));
  SetAppProfile(&profile);
  // The stored rectangle is 920 - 120 = 800 wide and 680 - 80 = 600 high; the size is what the
  // test compares below.
  ASSERT_TRUE(ui::SavePlacement(profile, "Frame", ui::WindowPlacement{RECT{120, 80, 920, 680}, ui::SW_SHOWNORMAL}));
  {
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{}, "kelda");
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.GetMainFrame()->IsWindowVisible());
    const ui::WindowPlacement shown = ui::GetWindowPlacement(*app.GetMainFrame());
    EXPECT_EQ(shown.normal.right - shown.normal.left, 800);
    EXPECT_EQ(shown.normal.bottom - shown.normal.top, 600);
    app.ExitInstance();
  }
  {
    ui::test::Harness h;
    // A second application with the same name; the block above has already ended the first.
    CQUILLARNApp app(std::vector<std::string>{"-s", "-q"}, "kelda");
    EXPECT_FALSE(app.InitInstance()) << "\"q\" ends the program after the scan";
    EXPECT_FALSE(app.GetMainFrame()->IsWindowVisible());
    EXPECT_TRUE(app.GetMainFrame()->m_scanSettings.m_bDirectFileSave);
    // The false from InitInstance is no error here: it means there is nothing left to run, and the
    // code is still 0.
    EXPECT_EQ(app.ExitInstance(), 0);
  }
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

// Start-up takes every value from one reading of the profile: the file is opened a few times at
// most, whatever the number of values, and the values still arrive.
TEST(StartUp, ReadsTheProfileOnce) {
  User user;
  const fs::path file = user.Path("profile.ini");
  {
    plat::Profile profile(file);
    // Declared after the profile, so the batch ends first, and both are gone before the file is
    // watched.
    plat::Profile::Batch batch(profile);
    ASSERT_TRUE(ui::SavePlacement(profile, "Frame", ui::WindowPlacement{RECT{120, 80, 920, 680}, ui::SW_HIDE}));
    profile.WriteInt("Option", "Recent File List", 6);
    // Enough values that opening the file once for each would go far beyond the limit of three.
    for (int i = 0; i < 200; ++i) profile.WriteString("Filler", "Value " + std::to_string(i), std::string(30, 'x'));
  }
  // A new object, so nothing remembered from the writing can hide an access to the file.
  plat::Profile profile(file);
  SetAppProfile(&profile);
  // Non-blocking, so the loop below ends when the queue is empty instead of waiting for another
  // event.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Added after the file was written, so only the opens of the start-up are counted.
  ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
  {
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{}, "kelda");
    ASSERT_TRUE(app.InitInstance());
    size_t opens = 0;
    // The buffer is read as inotify_event structures and needs their alignment.
    alignas(inotify_event) char events[4096];
    // One read can return several events of different length; each is followed by len bytes of
    // name, so the step is the structure plus len.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
      for (char* p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
        opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    EXPECT_LE(opens, 3u);
    // The value written above must arrive, or few opens would prove nothing.
    EXPECT_EQ(app.m_nRecentFileCount, 6);
    // A stored "hide" would leave the program without a window.
    EXPECT_TRUE(app.GetMainFrame()->IsWindowVisible());
    app.ExitInstance();
  }
  ::close(watch);
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

// A session bus that takes connections and never answers: start-up waits for the mail password a
// moment only, and the end still writes the profile.
TEST(StartUp, ASilentSessionBusNeitherHoldsTheStartNorTheEnd) {
  // The socket listens but no one accepts. The kernel still completes a connection from the queue,
  // so the client gets through and then waits for a reply that does not come.
  User user;
  const fs::path bus = user.Path("runtime/silent-bus");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, bus.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  // Set after the socket listens and before the application is made, so the start-up finds this
  // bus and not the one of the desktop.
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus.string()).c_str());
  const fs::path file = user.Path("profile.ini");
  plat::Profile profile(file);
  SetAppProfile(&profile);
  {
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{}, "kelda");
    // The steady clock is not moved by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.InitInstance());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    const auto end = std::chrono::steady_clock::now();
    app.GetMainFrame()->SaveSettings();
    EXPECT_LT(std::chrono::steady_clock::now() - end, std::chrono::seconds(1));
    app.ExitInstance();
  }
  // A missing entry would give "unset", so this asks for an entry that is there and empty.
  EXPECT_TRUE(profile.GetString("Option", "Mail Password", "unset").empty());
  EXPECT_EQ(profile.GetInt("Scan", "Version", 0), 1) << "the settings were written";
  ::close(listener);
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

// A 1-bit bitmap of 8 x 1 white pixels.
void WriteSmallBitmap(const fs::path& path) {
  const uint8_t bmp[66] = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,  // file header
                           40, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                           0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,  // info header
                           0, 0, 0, 0, 255, 255, 255, 0,                             // palette
                           0xFF, 0, 0, 0};                                            // the row
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
}

TEST(StartUp, TheCommandLinesFileOpensInAnImageWindow) {
  User user;
  plat::Profile profile(user.Path("profile.ini"));
  SetAppProfile(&profile);
  const fs::path page = user.Path("page.bmp");
  WriteSmallBitmap(page);
  {
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{page.string()}, "kelda");
    ASSERT_TRUE(app.InitInstance());
    // Exactly one document: the file's own, with no empty one beside it.
    ASSERT_EQ(app.m_pDocTemplate->Documents().size(), 1u);
    auto* doc = dynamic_cast<CQUILLARNDoc*>(app.m_pDocTemplate->Documents().front().get());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPageCount(), 1);
    ASSERT_EQ(app.GetMainFrame()->Children().size(), 1u);
    auto* child = dynamic_cast<CChildFrame*>(app.GetMainFrame()->Children().front().get());
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->GetMainView(), nullptr);
    EXPECT_TRUE(h.Prompts().empty());
    app.ExitInstance();
  }
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

TEST(StartUp, TheMainFramesHelpIsTheApplications) {
  User user;
  plat::Profile profile(user.Path("profile.ini"));
  SetAppProfile(&profile);
  {
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{}, "kelda");
    ASSERT_TRUE(app.InitInstance());
    // makeMainFrame is left alone here, so the application builds its real main frame.
    ASSERT_NE(dynamic_cast<CMainFrame*>(app.GetMainFrame()), nullptr);
    app.m_strHelpFilePath = user.Path("kelda.chm").string();
    EXPECT_TRUE(h.Command(*app.GetMainFrame(), ID_HELP_FINDER));
    ASSERT_EQ(h.Prompts().size(), 1u) << "no help file";
    // The message names the path set on the application, which shows that the frame's command
    // ended there.
    EXPECT_NE(h.Prompts().Last().text.find(app.m_strHelpFilePath), std::string::npos);
    app.ExitInstance();
  }
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

TEST(RealProgram, CommandLineErrorShowsItsMessageAndExitsWithTheCode) {
  User user;
  EXPECT_EQ(user.Run({"-t", "99"}), 3);
  // Compared after the first run only, since later runs add to the same log.
  EXPECT_EQ(user.Prompts(), std::vector<std::string>{"48\tコマンドラインの指定に誤りがあります。"});
  EXPECT_EQ(user.Run({"-Printer", "P"}), 14);
  EXPECT_EQ(user.Run({"-x+", "10", "-x-", "5"}), 7) << "refused when applied";
}

// A display named but not there: one line of ours and exit 69, not the window system's abort.
TEST(RealProgram, ADisplayThatDoesNotAnswerEndsWithOneLineAnd69) {
  User user;
  // Looks for a display number without a socket, starting at 931, so that no running server can
  // answer.
  int n = 931;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
  const std::string display = ":" + std::to_string(n);
  // The user's offscreen platform has to be taken away, or the program would start without any
  // display. Wayland is removed too, which leaves the named X display as the only choice.
  ScopedEnv platform("QT_QPA_PLATFORM", nullptr), wayland("WAYLAND_DISPLAY", nullptr), x("DISPLAY", display.c_str());
  const std::string out = user.Path("out.txt").string();
  // Run gives back only the exit code, so a shell sends both output streams to a file. With exec
  // the program takes the shell's place and its exit code arrives unchanged.
  EXPECT_EQ(user.Run({"sh", "-c", std::string("exec '") + KELDA_PROGRAM + "' > '" + out + "' 2>&1"}, true), 69);
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("DISPLAY=" + display), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("xvfb-run"), std::string::npos);
}

TEST(RealProgram, ActionsThatDidNotHappenExit18) {
  User user;
  const std::string file = user.Path("page.tif").string();
  // Just the first bytes of a TIFF: the file exists but holds no image.
  std::ofstream(file) << "II*";
  EXPECT_EQ(user.Run({user.Path("missing.tif").string()}), 18);
  EXPECT_EQ(user.Run({"-Print", user.Path("missing.tif").string()}), 18);
  EXPECT_EQ(user.Run({"-Print", file}), 18) << "nothing prints it yet";
  EXPECT_EQ(user.Run({"/" + std::string(300, 'x') + ".tif"}), 18) << "too long for the path field";
  // Each failed open was reported by the document.
  EXPECT_EQ(user.Prompts().size(), 4u);
  // Run after the count above, as it adds a prompt of its own, the last in the log.
  EXPECT_EQ(user.Run({"-T"}), 18);
  // No scanner in the device list.
  EXPECT_EQ(user.Prompts().back(),
            "48\tスキャナが見つかりません。\\nスキャナが正しく接続されていること、省電力モードに入っていないことを確認してください。");
}

TEST(RealProgram, APrintThatNothingPrintsExits18) {
  User user;
  const fs::path page = user.Path("page.bmp");
  WriteSmallBitmap(page);
  EXPECT_EQ(user.Run({"-Print", page.string()}), 18) << "the file opens, but nothing can print it: no printer";
  // Opening succeeded, so there is no message; the exit code alone tells that nothing was printed.
  EXPECT_TRUE(user.Prompts().empty());
}

TEST(RealProgram, ADataFolderTooLongForItsFieldEndsTheStart) {
  User user;
  // Each name stays below the usual limit of 255, so the folders can be made, while the two
  // together already give 241 characters.
  const fs::path deep = user.Path(std::string(120, 'd')) / std::string(120, 'e');
  fs::create_directories(deep);
  // Replaces the user's own setting and is undone before it, being destroyed first.
  ScopedEnv data("XDG_DATA_HOME", deep.c_str());
  // The same arguments give 3 in a normal start, so 0 shows that they were not reached.
  EXPECT_EQ(user.Run({"-t", "99"}), 0) << "ends before the command line, without a message";
  EXPECT_TRUE(user.Prompts().empty());
  EXPECT_FALSE(fs::exists(deep / "Veltrane")) << "nothing made under a cut name";
}

TEST(RealProgram, ALaterStartEndsWithZeroWhileTheFirstRuns) {
  User user;
  plat::Profile profile(user.Path("profile.ini"));
  SetAppProfile(&profile);
  {
    ui::test::Harness h;
    CQUILLARNApp first(std::vector<std::string>{}, "kelda");
    ASSERT_TRUE(first.InitInstance());
    // The wrong argument gives 3 when the program runs alone; beside a first instance it is
    // neither reported nor returned.
    EXPECT_EQ(user.Run({"-t", "99"}), 0) << "the later start parses only to forward";
    EXPECT_EQ(user.Run({}), 0);
    EXPECT_TRUE(user.Prompts().empty());
    first.ExitInstance();
  }
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}

TEST(RealProgram, DataFolderSeededFromATemporaryInstall) {
  User user;
  const fs::path prefix = user.Path("prefix");
  // Installs the built program into the user's folder, so the files to copy lie where an installed
  // program finds them and the system is left untouched.
  plat::SpawnResult install = plat::Spawn({CMAKE_COMMAND, "--install", KELDA_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_TRUE(install.exited && install.exitCode == 0) << "cmake --install";
  const fs::path program = prefix / "bin" / "kelda";
  ASSERT_TRUE(fs::exists(program));
  const fs::path data = PerUserDataFolder(user.Path("data").string(), "kelda");

  // An existing "Color" stays as it is; the rest comes from the install.
  fs::create_directories(data / "Color");
  std::ofstream(data / "Color" / "mine.dat") << "mine";
  // The wrong argument is a quick way out: the data folder is filled before the command line is
  // refused with 3.
  EXPECT_EQ(user.Run({program.string(), "-t", "99"}, true), 3);
  EXPECT_TRUE(fs::exists(data / "kelda.CFG"));
  EXPECT_TRUE(fs::exists(data / "Palettes" / "README"));
  EXPECT_TRUE(fs::exists(data / "Scan Settings" / "README"));
  EXPECT_TRUE(fs::exists(data / "Color" / "mine.dat"));
  EXPECT_FALSE(fs::exists(data / "Color" / "README")) << "an existing folder is not refreshed";

  // A missing one is copied whole; a changed configuration file is kept.
  fs::remove_all(data / "Color");
  // Replaces the installed text, so a second copy over it would show.
  std::ofstream(data / "kelda.CFG") << "[Mine]\n";
  EXPECT_EQ(user.Run({program.string(), "-t", "99"}, true), 3);
  EXPECT_TRUE(fs::exists(data / "Color" / "README"));
  std::ifstream cfg(data / "kelda.CFG");
  std::stringstream text;
  text << cfg.rdbuf();
  EXPECT_EQ(text.str(), "[Mine]\n");
}

// A scan started from the command line that scans a page is a run that scanned: exit code 1.
TEST(StartUp, ScanStartThatScansOnePageExitsWithOne) {
  User user;
  plat::Profile profile(user.Path("profile.ini"));
  SetAppProfile(&profile);
  // Gives only the model and leaves the other outputs as they came; that is enough for a start.
  scan::SetDetectScannerFunction([](int* model, short*, std::string*, BOOL, BOOL) {
    *model = 61;
    return TRUE;
  });
  int launches = 0;
  // Stands in for the scan dialog: it answers at once as if one page had been scanned and the
  // dialog closed.
  scan::SetScanDialogLauncher([&](const scan::ScanDialogRequest& request, scan::ScanDialogResult& result) {
    ++launches;
    EXPECT_TRUE(request.bScanStart);
    result.settings.CopyFrom(*request.pSettings);
    result.nPagesScanned = 1;  // then the dialog was closed
  });
  {
    ui::test::Harness h;
    CQUILLARNApp app(std::vector<std::string>{"-S"}, "kelda");
    // The result is left unchecked; the launches and the exit code are what counts here.
    app.InitInstance();
    EXPECT_EQ(launches, 1);
    // The request is used up once the dialog ran, so it cannot start a second scan.
    EXPECT_FALSE(app.GetMainFrame()->m_bScanStart);
    EXPECT_EQ(app.ExitInstance(), 1);
  }
  // The launcher holds a reference to the local counter and must be gone before the test returns.
  scan::SetScanDialogLauncher({});
  scan::SetDetectScannerFunction({});
  SetAppProfile(nullptr);
  img::SetDataFolderPath("");
  img::SetDefaultDocumentFolderPath("");
}
