#pragma once
// The main frame's tool bars and its visual manager. Both bars rebuild their buttons through
// ResetButtons, once at creation and again whenever the user resets the bar in the tool-bar
// customisation. The standard bar is assembled from the command-image table, which also gives
// every command its picture in the menus; the page bar carries the page-number edit in the gap
// of its jump button.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/MainVisualManager.h"
#include "platform/core/Types.h"
#include "platform/raster/Bitmap.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Window.h"

class QEvent;
class QLineEdit;

namespace kelda {

// The images every tool bar of the program shares; an index stays valid for the process.
class CToolBarImages {
 public:
  static int GetCount();
  // Appends a copy of the bitmap; -> its index.
  static int Add(const plat::CBitmap& image);
  // Null outside the collection.
  static const plat::CBitmap* Get(int index);
  // Makes the image at that index the picture of the command (its menu items and buttons).
  static void SetCommandImage(uint32_t command, int index);
  // The index the command's picture came from; -1 when it has none.
  static int GetCommandImage(uint32_t command);
};

class CMainToolBar : public ui::ToolBar {
 public:
  CMainToolBar(uint32_t barId, std::string title, std::vector<ui::ToolButton> templateButtons);

  // Puts the bar's own buttons in place.
  virtual void ResetButtons() {}
  // The reset hook of the customisation: the first call (the load) only marks the bar loaded.
  void OnReset();
  bool IsLoaded() const { return m_bLoaded; }

 protected:
  // Creates the bar in the frame from its template and lets the framework "load" it.
  bool CreateBar(ui::FrameWindow& frame);
  int FindButton(uint32_t id) const;

 private:
  bool m_bLoaded = false;
};

class CCustomToolBar : public CMainToolBar {
 public:
  CCustomToolBar();
  bool Create(ui::FrameWindow& frame);
  void ResetButtons() override;
  int GetImageBase() const { return m_nImageBase; }
  // The buttons the customisation offers: every command of the image table.
  std::vector<ui::ToolButton> AvailableButtons() const;

 private:
  int m_nImageBase = 0;
};

// The page-number edit: keys reach the page bar's pre-translation first, the rest of the input
// is the edit's own.
class CPageEdit : public ui::Window {
 public:
  bool Create(ui::Window& bar, uint32_t id);
  QLineEdit* Edit() const;
  bool HandleEvent(QEvent* event) override;
};

class CPageToolBar : public CMainToolBar {
 public:
  static constexpr int kGapWidth = 32;
  CPageToolBar();
  bool Create(ui::FrameWindow& frame, uint32_t style, uint32_t id);
  void ResetButtons() override;
  bool PreTranslateMessage(ui::Message& msg) override;

  CPageEdit& PageEdit() { return m_editPage; }
  void SetPageText(const std::string& text);
  std::string GetPageText() const;

 private:
  CPageEdit m_editPage;
};


}  // namespace kelda
