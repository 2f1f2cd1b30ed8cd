// A small program that calls the firmware download library as the programs do: it makes its Qt
// application, selects the USB interface and calls UpdateFirmware of libdownload.so, loaded from
// the library folder beside it. The scanner is the emulated one named in the Still Image device
// file ($KELDA_STILL_IMAGE_DEVICES), waiting in download mode. Unless told to leave the windows to
// a person (--manual), it works the dialog as a user would: Browse, the file, Start, the success
// box, Exit, and takes screenshots of the screen on the way (`import -window root`). It ends with
// 0 when the scanner received the file whole.
//
//   firmware_caller <model code> <firmware file> <screenshot prefix> [--manual]

#include <dlfcn.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "emulator/ServiceCommands.h"
#include "platform/core/KnownFolders.h"
#include "scanner/include/norvik32.h"

namespace {

QWidget* TopLevel(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

QAbstractButton* Button(QWidget* window, const QString& text) {
  for (auto* b : window->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The percentage the progress window shows, -1 when none.
int Percent(QWidget* window) {
  for (auto* l : window->findChildren<QLabel*>()) {
    QString text = l->text();
    if (!text.endsWith(QLatin1Char('%'))) continue;
    bool ok = false;
    const int value = text.chopped(1).trimmed().toInt(&ok);
    if (ok) return value;
  }
  return -1;
}

bool MessageBoxShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
  return false;
}

// Clicked from the event loop, not from the driver's own tick: what the click opens (the file
// dialog, the download) runs in loops of its own, and the driver must keep ticking meanwhile.
void Click(QAbstractButton* button) { QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection); }

void Screenshot(const std::string& prefix, const char* step) {
  const std::string command = "import -window root '" + prefix + "-" + step + ".png'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "screenshot %s failed\n", step);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: firmware_caller <model code> <firmware file> <screenshot prefix> [--manual]\n");
    return 2;
  }
  const int model = std::atoi(argv[1]);
  const std::string file = argv[2];
  const std::string prefix = argv[3];
  const bool manual = argc > 4 && std::string(argv[4]) == "--manual";

  QApplication app(argc, argv);

  // The emulated scanner of the device file, in this process, waiting in download mode.
  auto backend = emu::InstallEmulatorBackend();
  std::ifstream devices(std::getenv("KELDA_STILL_IMAGE_DEVICES") ? std::getenv("KELDA_STILL_IMAGE_DEVICES") : "");
  const std::string text((std::istreambuf_iterator<char>(devices)), {});
  const auto entries = plat::ParseStillImageDeviceFile(text);
  if (entries.empty()) {
    std::fprintf(stderr, "no scanner in the device file\n");
    return 2;
  }
  auto scanner = backend->ScannerFor(entries.front());
  if (!scanner) return 2;
  scanner->SetDetailTexts(entries.front().model + " (emulated)", "");
  scanner->SetCondition(emu::Sense{emu::kSenseNotReady, 0x3A, 0x00});
  NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0);

  const auto library = plat::ProgramFolder().parent_path() / "lib" / "libdownload.so";
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 2;
  }
  auto update = reinterpret_cast<void (*)(int, int)>(::dlsym(handle, "UpdateFirmware"));
  if (!update) return 2;

  const QString title = QString::fromUtf8("ファームウエア ダウンロード ユーティリティ");
  int step = 0;
  int settled = 0;  // ticks the opened dialog has had to paint
  QTimer driver;
  if (!manual) {
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QWidget* dlg = TopLevel(title);
      switch (step) {
        case 0:
          if (dlg && Button(dlg, QString::fromUtf8("参照(&B)...")) && ++settled > 4) {
            Screenshot(prefix, "1-opened");
            Click(Button(dlg, QString::fromUtf8("参照(&B)...")));
            step = 1;
          }
          break;
        case 1:
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
              fd->selectFile(QString::fromStdString(file));
              QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
              step = 2;
            }
          }
          break;
        case 2:
          if (dlg && Button(dlg, QString::fromUtf8("開始(&S)"))->isEnabled()) {
            Screenshot(prefix, "2-chosen");
            Click(Button(dlg, QString::fromUtf8("開始(&S)")));
            step = 3;
          }
          break;
        case 3:
          if (QWidget* progress = TopLevel(QString::fromUtf8("ファームウエアの書き込み中..."));
              progress && Percent(progress) >= 80) {
            Screenshot(prefix, "3-settling");
            step = 4;
          } else if (MessageBoxShown()) {
            step = 4;
          }
          break;
        case 4:
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
              Screenshot(prefix, "4-done");
              std::printf("message: %s\n", box->text().toStdString().c_str());
              QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
              step = 5;
            }
          }
          break;
        case 5:
          if (dlg && Button(dlg, QString::fromUtf8("終了(&E)"))) {
            Click(Button(dlg, QString::fromUtf8("終了(&E)")));
            step = 6;
          }
          break;
        default: break;
      }
    });
    driver.start(250);
  }

  update(model, -1);
  driver.stop();

  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), {});
  std::vector<uint8_t> sent;
  for (const auto& block : scanner->ServiceCommands().FirmwareBlocks()) sent.insert(sent.end(), block.begin(), block.end());
  std::printf("blocks: %zu, bytes sent: %zu of %zu, %s\n", scanner->ServiceCommands().FirmwareBlocks().size(), sent.size(),
              expected.size(), sent == expected ? "equal to the file" : "NOT the file");
  return sent == expected ? 0 : 1;
}
