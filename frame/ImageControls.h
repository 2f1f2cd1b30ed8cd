#pragma once
// Two owner-drawn controls the panes and dialogs share: a bitmap button that can be latched so
// that it keeps its pressed picture (the button of a mode that is on), and a drop-down list whose
// entries are pictures. Both paint into a bitmap of their own (the backing store the widget then
// shows), so their pixels are the same headless and on a screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/raster/Gdi.h"
#include "platform/ui/Dialog.h"

namespace kelda {

// Owner-draw states and actions, with their usual values.
enum : uint32_t {
  ODS_SELECTED = 0x0001,
  ODS_DISABLED = 0x0004,
  ODS_FOCUS = 0x0010,
  ODA_DRAWENTIRE = 0x0001,
  ODA_SELECT = 0x0002,
  ODA_FOCUS = 0x0004,
  ODT_COMBOBOX = 3,
};

// A button of four pictures: normal, selected (pressed), focused and disabled. The normal one is
// needed; the others fall back to it.
class CBitmapButton : public ui::Control {
 public:
  // Bitmap resources by id (0: none); false when the normal one is missing.
  bool LoadBitmaps(uint32_t normal, uint32_t selected = 0, uint32_t focus = 0, uint32_t disabled = 0);
  // The named pictures of a caption: name + "U" (needed), "D", "F" and "X"; false without "U".
  bool AutoLoad(std::string_view name);
  // Takes the pictures (null: none).
  void SetBitmaps(plat::UniqueBitmap normal, plat::UniqueBitmap selected = nullptr, plat::UniqueBitmap focus = nullptr,
                  plat::UniqueBitmap disabled = nullptr);

  // Draws the button in the state (ODS_*) into the rectangle of the context.
  virtual void DrawItem(plat::HDC dc, const RECT& rect, uint32_t state);
  // What the widget shows now: the button drawn in its current state at its size.
  plat::UniqueBitmap Render();
  bool Paint(QEvent* event) override;

 protected:
  uint32_t CurrentState() const;
  static void Blit(plat::HDC dc, const RECT& rect, plat::CBitmap* bitmap);

  plat::UniqueBitmap m_bitmap;
  plat::UniqueBitmap m_bitmapSel;
  plat::UniqueBitmap m_bitmapFocus;
  plat::UniqueBitmap m_bitmapDisabled;
};

class CImageButton : public CBitmapButton {
 public:
  // Latches the button (its selected picture stays) or frees it, and repaints it.
  void SetPressed(bool pressed);
  bool IsPressed() const { return m_bPressed; }
  void DrawItem(plat::HDC dc, const RECT& rect, uint32_t state) override;

 private:
  bool m_bPressed = false;
};

// One picture entry: the string id of its name, the bitmap resource id and its value.
struct ImageComboEntry {
  uint32_t nameId;
  uint32_t bitmapId;
  int32_t value;
};

class CImageComboBox : public ui::Control {
 public:
  static constexpr int kItemHeight = 20;
  // The owner's table (kept alive by the owner as long as the combo).
  void SetEntries(const ImageComboEntry* entries, int count);
  int GetEntryCount() const { return m_nCount; }

  // 20 for combo-box items; other requests keep their height.
  int MeasureItem(uint32_t controlType, int height) const;
  // By item data, equal data keeping the first item first.
  static int CompareItem(uintptr_t data1, uintptr_t data2);
  // The entry (item data) drawn normal or selected by the action and state.
  void DrawItem(plat::HDC dc, const RECT& rect, uintptr_t itemData, uint32_t action, uint32_t state) const;

 private:
  int m_nCount = 0;
  const ImageComboEntry* m_pEntries = nullptr;
};

}  // namespace kelda
