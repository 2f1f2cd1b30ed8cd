/*
 * Draws picture buttons and picture list entries through the raster layer. A button keeps up to
 * four bitmaps; Paint calls Render, which draws the widget's current state into a fresh 32-bit
 * bitmap by way of the virtual DrawItem, and then copies that bitmap to the widget. The latched
 * button overrides only the choice of picture. The combo box works from a table its owner keeps
 * and looks up an entry by item data.
 */
#include "frame/ImageControls.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "frame/BitmapImage.h"
#include "frame/CommandImages.h"

namespace kelda {

// CBitmapButton

bool CBitmapButton::LoadBitmaps(uint32_t normal, uint32_t selected, uint32_t focus, uint32_t disabled) {
  m_bitmap = LoadBitmapResource(normal);
  // Id 0 leaves the picture null, which DrawItem reads as absent.
  m_bitmapSel = selected ? LoadBitmapResource(selected) : nullptr;
  m_bitmapFocus = focus ? LoadBitmapResource(focus) : nullptr;
  m_bitmapDisabled = disabled ? LoadBitmapResource(disabled) : nullptr;
  return m_bitmap != nullptr;
}

bool CBitmapButton::AutoLoad(std::string_view name) {
  const std::string base(name);
  m_bitmap = LoadBitmapResource(base + "U");
  m_bitmapSel = LoadBitmapResource(base + "D");
  m_bitmapFocus = LoadBitmapResource(base + "F");
  m_bitmapDisabled = LoadBitmapResource(base + "X");
  // The pictures may be loaded before the window exists; a repaint is asked for only once there is
  // one.
  if (IsCreated()) Invalidate(true);
  return m_bitmap != nullptr;
}

void CBitmapButton::SetBitmaps(plat::UniqueBitmap normal, plat::UniqueBitmap selected, plat::UniqueBitmap focus,
                               plat::UniqueBitmap disabled) {
  m_bitmap = std::move(normal);
  m_bitmapSel = std::move(selected);
  m_bitmapFocus = std::move(focus);
  m_bitmapDisabled = std::move(disabled);
}

// Copies pixel for pixel from the picture's top left corner, without stretching, so the rectangle
// decides how much of the picture shows.
void CBitmapButton::Blit(plat::HDC dc, const RECT& rect, plat::CBitmap* bitmap) {
  if (!dc || !bitmap) return;
  plat::UniqueDC mem(plat::CreateCompatibleDC(dc));
  if (!mem) return;
  plat::CSelectBitmap hold(mem.get(), bitmap);
  plat::BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, mem.get(), 0, 0, plat::SRCCOPY);
}

void CBitmapButton::DrawItem(plat::HDC dc, const RECT& rect, uint32_t state) {
  plat::CBitmap* bitmap = m_bitmap.get();
  // Pressed wins over focused and focused over disabled. A state without its own picture falls
  // through to the next test: with ODS_SELECTED and ODS_FOCUS set but no selected picture, the
  // focus picture is drawn.
  if ((state & ODS_SELECTED) && m_bitmapSel)
    bitmap = m_bitmapSel.get();
  else if ((state & ODS_FOCUS) && m_bitmapFocus)
    bitmap = m_bitmapFocus.get();
  else if ((state & ODS_DISABLED) && m_bitmapDisabled)
    bitmap = m_bitmapDisabled.get();
  Blit(dc, rect, bitmap);
}

uint32_t CBitmapButton::CurrentState() const {
  uint32_t state = 0;
  const QWidget* w = Widget();
  if (!w) return state;
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isDown()) state |= ODS_SELECTED;
  if (w->hasFocus()) state |= ODS_FOCUS;
  if (!w->isEnabled()) state |= ODS_DISABLED;
  return state;
}

plat::UniqueBitmap CBitmapButton::Render() {
  const QWidget* w = Widget();
  // At least one pixel each way, so the bitmap never gets a zero size.
  const int width = w ? std::max(w->width(), 1) : 1, height = w ? std::max(w->height(), 1) : 1;
  plat::UniqueBitmap store(plat::CreateBitmap(width, height, 1, 32, nullptr));
  plat::UniqueDC screen(plat::GetDC(nullptr));
  plat::UniqueDC dc(screen ? plat::CreateCompatibleDC(screen.get()) : nullptr);
  if (!store || !dc) return store;
  {
    // The inner block ends the selection before the bitmap is handed to the caller.
    plat::CSelectBitmap hold(dc.get(), store.get());
    const RECT all{0, 0, width, height};
    plat::FillRect(dc.get(), &all, RGB(0xF0, 0xF0, 0xF0));
    DrawItem(dc.get(), all, CurrentState());
  }
  return store;
}

bool CBitmapButton::Paint(QEvent*) {
  QWidget* w = Widget();
  if (!w) return false;
  plat::UniqueBitmap store = Render();
  if (!store) return false;
  QPainter painter(w);
  painter.drawImage(0, 0, ImageOfBitmap(*store));
  return true;
}

// CImageButton

void CImageButton::SetPressed(bool pressed) {
  m_bPressed = pressed;
  if (IsCreated()) Invalidate(true);
}

void CImageButton::DrawItem(plat::HDC dc, const RECT& rect, uint32_t state) {
  if (!m_bPressed) {
    CBitmapButton::DrawItem(dc, rect, state);
    return;
  }
  // Latched: the pressed picture whatever the state, disabled included.
  Blit(dc, rect, m_bitmapSel ? m_bitmapSel.get() : m_bitmap.get());
}

// CImageComboBox

void CImageComboBox::SetEntries(const ImageComboEntry* entries, int count) {
  m_pEntries = entries;
  // A null table or a negative count becomes 0 entries, which makes DrawItem's range check turn
  // down every index.
  m_nCount = entries ? std::max(count, 0) : 0;
}

int CImageComboBox::MeasureItem(uint32_t controlType, int height) const {
  return controlType == ODT_COMBOBOX ? kItemHeight : height;
}

int CImageComboBox::CompareItem(uintptr_t data1, uintptr_t data2) { return data1 <= data2 ? -1 : 1; }

void CImageComboBox::DrawItem(plat::HDC dc, const RECT& rect, uintptr_t itemData, uint32_t action, uint32_t state) const {
  // The item data is unsigned, so a -1 passed as data becomes a huge number and is rejected by the
  // same test.
  if (!dc || !m_pEntries || itemData >= static_cast<uintptr_t>(m_nCount)) return;
  // The action decides which state bits count: a whole redraw highlights on selection or focus,
  // while a selection change looks at ODS_SELECTED alone and a focus change at ODS_FOCUS alone.
  const bool selected = (action == ODA_DRAWENTIRE && (state & (ODS_SELECTED | ODS_FOCUS))) ||
                        (action == ODA_SELECT && (state & ODS_SELECTED)) || (action == ODA_FOCUS && (state & ODS_FOCUS));
  // Loaded afresh for every drawing.
  plat::UniqueBitmap bitmap = LoadBitmapResource(m_pEntries[itemData].bitmapId);
  const int bw = bitmap ? bitmap->Width() : 35, bh = bitmap ? bitmap->Height() : 15;
  // The picture sits 2 pixels in and 3 down and loses its last two columns: a 35 by 15 bitmap
  // fills 33 by 15 pixels of the 20-pixel item.
  const int x = rect.left + 2, y = rect.top + 3, w = bw - 2, h = bh;
  plat::FillRect(dc, &rect, selected ? plat::GetSysColor(plat::COLOR_HIGHLIGHT) : RGB(0xFF, 0xFF, 0xFF));
  if (!bitmap) return;
  plat::UniqueDC mem(plat::CreateCompatibleDC(dc));
  if (!mem) return;
  plat::CSelectBitmap hold(mem.get(), bitmap.get());
  if (!selected) {
    plat::BitBlt(dc, x, y, w, h, mem.get(), 0, 0, plat::SRCCOPY);
    return;
  }
  // Black strokes show white, white ground shows the highlight.
  plat::BitBlt(mem.get(), 0, 0, bw, bh, mem.get(), 0, 0, plat::NOTSRCCOPY);
  // Inverted white is 0, so the OR leaves the highlight as it was; inverted black is all ones and
  // comes out white. Inverting in place is possible because the bitmap was loaded for this drawing
  // alone.
  plat::BitBlt(dc, x, y, w, h, mem.get(), 0, 0, plat::SRCPAINT);
}

}  // namespace kelda
