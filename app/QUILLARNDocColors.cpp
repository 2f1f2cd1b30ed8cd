// The edit colours of the document's current page: values in the page record, colours through
// the page image.

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"

namespace kelda {
namespace {

// A page without an image has nothing to convert the value with, so the result is 0, which is the
// same COLORREF as RGB(0, 0, 0): black.
COLORREF ColorOf(const CPageInfo& page, int value) { return page.m_pDib ? page.m_pDib->ValueToColor(value) : 0; }

}  // namespace

COLORREF CQUILLARNDoc::GetForegroundColor() const {
  if (!HasCurrentDib()) return RGB(0, 0, 0);
  return ColorOf(CurrentPage(), CurrentPage().m_nForeValue);
}
COLORREF CQUILLARNDoc::GetBackgroundColor() const { return ColorOf(CurrentPage(), CurrentPage().m_nBackValue); }
COLORREF CQUILLARNDoc::GetFrameColor() const { return ColorOf(CurrentPage(), CurrentPage().m_nFrameValue); }

// These are raw numbers from the page record. One number can mean different colours on two pages,
// because ColorOf converts it through each page's own image.
int CQUILLARNDoc::GetForegroundValue() const { return CurrentPage().m_nForeValue; }
int CQUILLARNDoc::GetBackgroundValue() const { return CurrentPage().m_nBackValue; }
int CQUILLARNDoc::GetFrameColorValue() const { return CurrentPage().m_nFrameValue; }
// The setters only store the number, without a range check or conversion; the next colour getter
// translates it.
void CQUILLARNDoc::SetForegroundValue(int value) { CurrentPage().m_nForeValue = value; }
void CQUILLARNDoc::SetBackgroundValue(int value) { CurrentPage().m_nBackValue = value; }
void CQUILLARNDoc::SetFrameColorValue(int value) { CurrentPage().m_nFrameValue = value; }

int CQUILLARNDoc::GetPickedValue() const { return CurrentPage().m_nPickedValue; }
void CQUILLARNDoc::SetPickedValue(int value) { CurrentPage().m_nPickedValue = value; }

}  // namespace kelda
