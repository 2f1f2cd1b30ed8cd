/*
 * Runs Qt's file, colour and folder dialogs from plain request structs: a call fills a dialog from
 * the request, blocks in its modal loop and writes the choice back into the same request. Callers
 * get an implementation from CurrentStandardDialogs, which falls back to a local static one while
 * no other is installed; the help viewer is found the same way. A bar-separated filter string goes
 * through ParseFileFilters and then FilterText into Qt's name filters, whose list position is the
 * index the request carries in and out. The setters keep a bare pointer, so an installed object
 * must outlive its use.
 */
#include "platform/ui/StandardDialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QStringList>

#include "platform/ui/Dialog.h"

namespace ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Qt wants "description (patterns)" with blanks between the patterns: "TIFF" and "*.tif;*.tiff;"
// become "TIFF (*.tif *.tiff)". ChooseFile finds the index again by this text, so two filters with
// equal text both report the first one's.
QString FilterText(const FileFilter& f) {
  QString patterns = Q(f.patterns);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  // A list that ends in its separator ("*.BMP;*.TIF;") shows no blank before the bracket.
  patterns = patterns.trimmed();
  return Q(f.description) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// A COLORREF keeps red in its low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF FromQColor(const QColor& c) { return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue())); }

class DesktopDialogs final : public StandardDialogs {
 public:
  bool ChooseFile(FileRequest& r) override {
    // The top-level window is the parent, so the dialog belongs to the whole window and not to a
    // control inside it. An owner without a widget gives a dialog without a parent.
    QWidget* owner = r.owner && r.owner->Widget() ? r.owner->Widget()->window() : nullptr;
    QFileDialog dlg(owner, Q(r.title), Q(r.folder));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Replaces ExistingFiles too: `multiple` counts only while fileMustExist is set.
    if (!r.fileMustExist && !r.save) dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    QStringList filters;
    for (const FileFilter& f : r.filters) filters << FilterText(f);
    dlg.setNameFilters(filters);
    if (r.filterIndex >= 0 && r.filterIndex < filters.size()) dlg.selectNameFilter(filters[r.filterIndex]);
    if (!r.defaultExtension.empty()) dlg.setDefaultSuffix(Q(r.defaultExtension));
    if (!r.fileName.empty()) dlg.selectFile(Q(r.fileName));
    if (r.panel) {
      // The hooks below hold `r` and `dlg` by reference, which works because exec() returns before
      // this call does.
      r.panel->CreateChild(&dlg);
      if (QWidget* panel = r.panel->Widget()) {
        // Its controls sit at fixed places: the layout must leave it the template's size.
        panel->setMinimumSize(panel->size());
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(panel, grid->rowCount(), 0, 1, -1);
        panel->show();
      }
      if (r.onInit) r.onInit(*r.panel);
      QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, [&r](const QString& path) {
        if (r.onSelectionChange) r.onSelectionChange(*r.panel, path.toStdString());
      });
      // A name typed into the name box selects that file as well (the list only highlights it).
      if (auto* nameBox = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(nameBox, &QLineEdit::textEdited, &dlg, [&r, &dlg](const QString& text) {
          // A relative name is looked up in the folder the dialog shows, an absolute one as it
          // stands. Text that names no file reports an empty path, so the hook can drop what it
          // showed before.
          const QFileInfo typed(QDir(dlg.directory()), text);
          if (r.onSelectionChange)
            r.onSelectionChange(*r.panel, !text.isEmpty() && typed.isFile() ? typed.absoluteFilePath().toStdString() : std::string());
        });
    }
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&r, &dlg, filters](const QString& f) {
      if (!r.onTypeChange) return;
      // The dialog's own name box: the hook reads and may rename what the user typed there.
      auto* nameBox = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      std::string name = nameBox ? nameBox->text().toStdString() : std::string();
      const std::string before = name;
      r.onTypeChange(static_cast<int>(filters.indexOf(f)), name);
      // setText emits no textEdited, so this rename does not run the selection hook above.
      if (nameBox && name != before) nameBox->setText(Q(name));
      // Qt keeps its own copy of the suffix: it is set again after the hook, which may have
      // changed defaultExtension.
      dlg.setDefaultSuffix(Q(r.defaultExtension));
    });
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The panel's widget is a child of `dlg`, so it goes while both still exist, on OK and on
    // cancel alike.
    if (r.panel) r.panel->DestroyWindow();
    if (!ok) return false;
    r.paths.clear();
    for (const QString& p : dlg.selectedFiles()) r.paths.push_back(p.toStdString());
    r.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
    return !r.paths.empty();
  }

  bool ChooseColor(ColorRequest& r) override {
    // Qt holds the custom colours for the whole process. They are loaded before the dialog and
    // read back after it even when it is cancelled, whereas `color` changes only on OK.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(r.custom[static_cast<size_t>(i)]));
    QWidget* owner = r.owner && r.owner->Widget() ? r.owner->Widget()->window() : nullptr;
    QColorDialog dlg(ToQColor(r.color), owner);
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    const bool ok = dlg.exec() == QDialog::Accepted;
    for (int i = 0; i < 16; ++i) r.custom[static_cast<size_t>(i)] = FromQColor(QColorDialog::customColor(i));
    if (ok) r.color = FromQColor(dlg.selectedColor());
    return ok;
  }

  bool ChooseFolder(FolderRequest& r) override {
    QWidget* owner = r.owner && r.owner->Widget() ? r.owner->Widget()->window() : nullptr;
    const QString folder = QFileDialog::getExistingDirectory(owner, Q(r.title), Q(r.folder), QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty()) return false;
    r.folder = folder.toStdString();
    return true;
  }
};

class NoHelp final : public HelpViewer {
 public:
  bool ShowTopic(uint32_t) override { return false; }
  bool ShowControlHelp(Window&, uint32_t) override { return false; }
};

StandardDialogs* dialogs = nullptr;
HelpViewer* help = nullptr;

}  // namespace

// A piece counts only once a bar closes it. "A|*.a; *.b|B|*.c||" splits into "A", "*.a; *.b", "B",
// "*.c" and "", which makes two filters, the first with "*.a;*.b"; "A|*.a" makes none.
std::vector<FileFilter> ParseFileFilters(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|', start)) {
    parts.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileFilter> filters;
  // An empty description ends the list, and a last description without patterns is dropped.
  for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    std::string patterns;
    for (char c : parts[i + 1]) {
      if (c != ' ') patterns += c;
    }
    filters.push_back({parts[i], patterns});
  }
  return filters;
}

StandardDialogs& CurrentStandardDialogs() {
  static DesktopDialogs desktop;
  return dialogs ? *dialogs : desktop;
}
void SetStandardDialogs(StandardDialogs* d) { dialogs = d; }

HelpViewer& CurrentHelpViewer() {
  static NoHelp none;
  return help ? *help : none;
}
void SetHelpViewer(HelpViewer* viewer) { help = viewer; }

}  // namespace ui
