/*
 * Draws and measures text for device contexts whose font and background mode sit in a side table
 * keyed by the context's address. An entry appears when a font or mode is first set and goes when
 * the context does; until then the stock font and OPAQUE apply. TextOut and DrawText take the font
 * from that table, work out the position and hand over to Draw, which fills the turned cells and
 * then sets the glyph pixels within the clip. Each font counts its selections, and DeleteObject
 * refuses it while that count is above zero. One mutex guards the table.
 */
#include "platform/raster/Text.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "platform/raster/ContextHooks.h"

namespace plat {
namespace {

// The stock font: the default sans face, 16 pixels high.
CFontObject* StockFont() {
  // Made on first use and kept for the rest of the run. A null result is kept as well, so callers
  // must expect null here.
  static CFontObject* stock = [] {
    FontRequest request;
    request.height = 16;
    auto font = CFont::Create(request);
    return font ? new CFontObject(std::move(font)) : nullptr;
  }();
  return stock;
}

// The text state of each context that has one: its font (null: the stock font) and background mode.
struct TextState {
  CFontObject* font = nullptr;
  int bkMode = OPAQUE;
};

std::mutex& StatesMutex() {
  static std::mutex m;
  return m;
}

std::unordered_map<const CDeviceContext*, TextState>& States() {
  // The map is never freed, so a context destroyed late in the program's exit still finds it.
  // Creating it also installs the hook, so no entry can exist without its clean-up.
  static auto* states = [] {
    auto* map = new std::unordered_map<const CDeviceContext*, TextState>();
    // A context that goes lets its font go.
    raster::onContextGone = [](const CDeviceContext* dc) {
      // The mutex is not recursive, so a context must not be destroyed while this lock is held.
      std::lock_guard<std::mutex> lock(StatesMutex());
      auto it = States().find(dc);
      if (it == States().end()) return;
      if (it->second.font) --it->second.font->selections_;
      States().erase(it);
    };
    return map;
  }();
  return *states;
}

// Returns a copy, so the caller reads it without the lock. Asking about a context without an entry
// gives the defaults and adds nothing to the table.
TextState StateOf(HDC dc) {
  std::lock_guard<std::mutex> lock(StatesMutex());
  auto it = States().find(dc);
  return it == States().end() ? TextState{} : it->second;
}

CFontObject* FontOf(HDC dc) {
  CFontObject* font = dc ? StateOf(dc).font : nullptr;
  return font ? font : StockFont();
}

// A negative length means the text ends at its NUL; null text is empty whatever the length says.
std::string_view View(const char* text, int length) {
  if (!text) return {};
  return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
}

// Draws `text` with the reading top-left corner of its cell at (x, y), clipped to `clip`.
void Draw(HDC dc, CFont& font, std::string_view text, double x, double y, const RECT& clip) {
  CBitmap& surface = dc->Surface();
  // Cutting the clip to the surface keeps both passes below inside the bitmap, even for a
  // rectangle with negative or oversized edges.
  const RECT c{std::max<LONG>(0, clip.left), std::max<LONG>(0, clip.top), std::min<LONG>(surface.Width(), clip.right),
               std::min<LONG>(surface.Height(), clip.bottom)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  // Tenths of a degree to radians: 900 is 90 degrees, so cosA is 0 and sinA is 1, and the text
  // runs straight up.
  const double angle = font.Request().escapement / 10.0 * 3.14159265358979323846 / 180.0;
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  if (StateOf(dc).bkMode != TRANSPARENT) {
    // The cells: along the baseline for the advance, down for the cell height.
    const double length = font.Extent(text).cx, height = font.Height();
    // Only the pixels around the turned cells.
    double minX = x, maxX = x, minY = y, maxY = y;
    for (double u : {0.0, length})
      for (double v : {0.0, height}) {
        // u runs along the baseline and v down the cell. At 90 degrees the corner (length, 0)
        // lands at (x, y - length) and (0, height) at (x + height, y).
        const double px = x + u * cosA + v * sinA, py = y - u * sinA + v * cosA;
        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
    const int x0 = std::max<int>(c.left, static_cast<int>(std::floor(minX)));
    const int x1 = std::min<int>(c.right, static_cast<int>(std::ceil(maxX)));
    const int y0 = std::max<int>(c.top, static_cast<int>(std::floor(minY)));
    const int y1 = std::min<int>(c.bottom, static_cast<int>(std::ceil(maxY)));
    for (int py = y0; py < y1; ++py)
      for (int px = x0; px < x1; ++px) {
        // The pixel's centre is turned back into cell coordinates. The half-open test means that
        // unturned text at x = 5 with length 10 fills columns 5 to 14.
        const double dx = px + 0.5 - x, dy = py + 0.5 - y;
        const double u = dx * cosA - dy * sinA, v = dx * sinA + dy * cosA;
        if (u >= 0 && u < length && v >= 0 && v < height) surface.SetPixel(px, py, dc->bkColor_);
      }
  }
  const COLORREF color = dc->textColor_;
  // Render is given only the right and bottom limits, so the callback has to test the left and top
  // ones.
  font.Render(text, x, y, c.right, c.bottom, [&](int px, int py) {
    if (px >= c.left && py >= c.top) surface.SetPixel(px, py, color);
  });
}

std::string WithoutPrefixes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The character after '&' is copied without being looked at, so "A&&B" gives "A&B". A single
    // '&' at the very end has nothing to mark and stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

HFONT CreateFont(int height, int width, int escapement, int, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD, DWORD, DWORD, DWORD, const char* face) {
  FontRequest request;
  request.height = height;
  request.width = width;
  request.escapement = escapement;
  request.weight = weight;
  request.italic = italic != 0;
  request.underline = underline != 0;
  request.strikeOut = strikeOut != 0;
  request.charSet = static_cast<int>(charSet);
  request.face = face ? face : "";
  try {
    auto font = CFont::Create(request);
    return font ? new CFontObject(std::move(font)) : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HFONT SelectObject(HDC dc, HFONT font) {
  if (!dc || !font) return nullptr;
  States();
  std::lock_guard<std::mutex> lock(StatesMutex());
  TextState& state = States()[dc];
  // The old font is released before the new one is counted, so selecting the same font again
  // leaves its count unchanged. The stock font is stored as null and not counted, but is returned
  // as a real handle that can be selected again later.
  HFONT previous = state.font;
  if (previous) --previous->selections_;
  state.font = font == StockFont() ? nullptr : font;
  if (state.font) ++state.font->selections_;
  return previous ? previous : StockFont();
}

BOOL DeleteObject(HFONT font) {
  if (!font || font == StockFont() || font->selections_ > 0) return FALSE;
  delete font;
  return TRUE;
}

int SetBkMode(HDC dc, int mode) {
  // 0 is neither mode, so it tells the caller that nothing was changed.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  States();
  std::lock_guard<std::mutex> lock(StatesMutex());
  TextState& state = States()[dc];
  const int previous = state.bkMode;
  state.bkMode = mode;
  return previous;
}

int GetBkMode(HDC dc) { return dc ? StateOf(dc).bkMode : 0; }

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  CFontObject* font = FontOf(dc);
  if (!dc || !size || !font) return FALSE;
  *size = font->Font().Extent(View(text, length));
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
  CFontObject* font = FontOf(dc);
  if (!dc || !font) return FALSE;
  try {
    Draw(dc, font->Font(), View(text, length), x, y, RECT{0, 0, dc->Width(), dc->Height()});
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  CFontObject* font = FontOf(dc);
  if (!dc || !rect || !font) return 0;
  CFont& f = font->Font();
  // Markers and line breaks go before anything is measured, so the width is that of the text as
  // drawn: "Save\r\nAll" becomes "Save All".
  std::string line = format & DT_NOPREFIX ? std::string(View(text, length)) : WithoutPrefixes(View(text, length));
  std::replace(line.begin(), line.end(), '\n', ' ');
  line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  const int boxWidth = rect->right - rect->left;
  if ((format & DT_END_ELLIPSIS) && f.Extent(line).cx > boxWidth) {
    // Whole characters are taken off the end until the rest and the dots fit.
    while (!line.empty() && f.Extent(line + "...").cx > boxWidth) {
      // Walks from the start in whole UTF-8 sequences to find where the last character begins, so
      // a cut never splits one. If not even the dots fit, the line ends up as "..." alone and the
      // clip cuts it.
      size_t last = 0;
      for (size_t i = 0; i < line.size(); i += Utf8SequenceLength(line, i)) last = i;
      line.erase(last);
    }
    line += "...";
  }
  const SIZE extent = f.Extent(line);
  // Comes after the shortening, so the reported width includes the dots.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + extent.cx;
    rect->bottom = rect->top + extent.cy;
    return extent.cy;
  }
  int x = rect->left;
  // With a box of 100 and text of 40, centring starts 30 pixels in. Text wider than the box gets a
  // negative offset and loses both ends to the clip. Centre wins when both flags are set.
  if (format & DT_CENTER)
    x = rect->left + (boxWidth - extent.cx) / 2;
  else if (format & DT_RIGHT)
    x = rect->right - extent.cx;
  int y = rect->top;
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
    y = rect->top + (rect->bottom - rect->top - extent.cy) / 2;
  else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
    y = rect->bottom - extent.cy;
  try {
    Draw(dc, f, line, x, y, *rect);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return extent.cy;
}

}  // namespace plat
