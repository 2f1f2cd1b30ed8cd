#pragma once
// The calibration program's application object: one instance per user, its profile, the frame
// with the document and view, and the sockets for the run.

#include <filesystem>
#include <memory>

#include "platform/ui/Application.h"

namespace plat {
class InstanceChannel;
class InstanceLock;
class Profile;
}  // namespace plat

class QSocketNotifier;

namespace adjust {

class CAdjustDoc;
class CMainFrame;

class CADJUSTApp : public ui::Application {
 public:
  CADJUSTApp();
  ~CADJUSTApp() override;

  // False when the program is to end at once (a second start, a frame that cannot be made).
  bool InitInstance();
  int ExitInstance();

  // TRUE where the system is a newer one; the progress windows read it.
  bool IsVista() const { return vista_; }
  CMainFrame* Frame() const { return frame_.get(); }
  CAdjustDoc* Doc() const { return doc_.get(); }
  plat::Profile& Profile() const { return *profile_; }
  // The folder the program and its firmware files live in.
  std::filesystem::path programFolder;
  std::string instanceName = "adjust";

 private:
  void OnLaterStart();

  bool vista_ = true;
  bool sockets_ = false;
  std::unique_ptr<plat::InstanceLock> lock_;
  std::unique_ptr<plat::InstanceChannel> channel_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<plat::Profile> profile_;
  std::unique_ptr<CAdjustDoc> doc_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace adjust
