// The packed line stores of the oldest models: their 8-bit pages and previews are held packed
// line by line while the scanner runs, and unpacked into the images when the page is complete.

#include <vector>

#include "image/Dib.h"
#include "image/LineComp.h"
#include "scan/ModelCapabilities.h"
#include "scan/ScanEngine.h"
#include "scan/ScanRules.h"

namespace scan {
namespace {

constexpr int kLastLineStoreModel = 23;

BOOL WriteOne(img::CDib& image, const BYTE* line) {
  try {
    return image.WriteLines(line, 1) == 1;
  } catch (const std::exception&) {
    return FALSE;
  }
}

std::unique_ptr<img::CLineComp> NewStore(int lines, int width, int lineBytes) {
  try {
    auto store = std::make_unique<img::CLineComp>();
    if (!store->Create(lines, width, lineBytes)) return nullptr;
    return store;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

BOOL CScanEngine::CreateLineStores() {
  const CScanSettings& s = m_settings;
  m_pLineStore.reset();
  m_pPreviewLineStore.reset();
  if (m_nModel > kLastLineStoreModel || ImageBits(s) != 8) return TRUE;
  if (m_pPreviewStoreImage && ScannerBits(s) == 8) {
    m_pPreviewLineStore = NewStore(m_nLines, m_nWidthPixels, m_nOutBytesPerLine);
    if (!m_pPreviewLineStore) return FALSE;
  }
  if (!m_bPrescan && !DirectToFile() && m_pImage) {
    m_pLineStore = NewStore(m_nLines, m_nWidthPixels, m_nOutBytesPerLine);
    if (!m_pLineStore) return FALSE;
  }
  return TRUE;
}

BOOL CScanEngine::StoreScanLine(const BYTE* line) {
  if (m_pLineStore) return m_pLineStore->PutLine(line) == 1;
  return m_pImage ? WriteScanLines(line, 1) == 1 : TRUE;
}

BOOL CScanEngine::StorePreviewLine(const BYTE* line) {
  if (m_pPreviewLineStore) return m_pPreviewLineStore->PutLine(line) == 1;
  return m_pPreviewStoreImage ? WriteOne(*m_pPreviewStoreImage, line) : TRUE;
}

BOOL CScanEngine::FlushLineStores() {
  // The page's lines take the page's route (skew detector, work image or page); the preview's go
  // into its store image.
  struct Route {
    std::unique_ptr<img::CLineComp>& store;
    img::CDib* image;
    bool page;
  };
  Route routes[] = {{m_pLineStore, m_pImage.get(), true}, {m_pPreviewLineStore, m_pPreviewStoreImage.get(), false}};
  for (Route& route : routes) {
    if (!route.store) continue;
    img::CLineComp& store = *route.store;
    store.EndWrite();
    const int count = store.GetLineCount();
    if (count > 0 && (!route.image || !store.BeginRead(1))) return FALSE;
    std::vector<BYTE> line;
    try {
      line.assign(static_cast<size_t>(m_nOutStride), 0);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    for (int i = 0; i < count; ++i) {
      if (!store.GetLine(line.data())) return FALSE;
      if (!(route.page ? WriteScanLines(line.data(), 1) == 1 : WriteOne(*route.image, line.data()))) return FALSE;
    }
    // Unpacked once: the store is done with.
    route.store.reset();
  }
  return TRUE;
}

void CScanEngine::FreeLineStores() {
  m_pLineStore.reset();
  m_pPreviewLineStore.reset();
}

}  // namespace scan
