#pragma once
// Fixtures of the file tests: image files written through the dispatcher, a filter table that
// records (and can fail) what the document asks, a document whose window side is scripted, and a
// chooser that answers the file dialog.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/FilterApi.h"
#include "app/ImageFileDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "app/QUILLARNDoc.h"
#include "tests/app/AppTestSupport.h"
#include "tests/filters/FilterTestUtil.h"

namespace apptest {

using flt::test::Bytes;

// A page of a file to write: packed rows, top first.
struct FilePage {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1;
  Bytes rows;
  std::vector<FltRgbQuad> palette;  // empty: none
  int16_t dpi = 300;
};

// Writes the pages as one file of `type`; fails the test on an error.
inline void WriteImageFile(const std::string& path, int type, const std::vector<FilePage>& pages) {
  FltFileInfo info = flt::test::MakeInfo(path, type, FLT_WRITE | (type == 0 || type == 34 ? FLT_BOTTOM_UP : 0));
  info.whiteIsZero = 1;
  info.pageCount = static_cast<int16_t>(pages.size());
  FLTHANDLE h = nullptr;
  for (size_t p = 0; p < pages.size(); ++p) {
    const FilePage& page = pages[p];
    info.width = page.width;
    info.height = page.height;
    info.bitCount = page.bits;
    info.dpi = page.dpi;
    info.page = static_cast<int16_t>(p + 1);
    info.colorCount = static_cast<uint32_t>(page.palette.size());
    std::memset(info.palette, 0, sizeof info.palette);
    for (size_t i = 0; i < page.palette.size(); ++i) info.palette[i] = page.palette[i];
    if (p == 0) {
      h = FltOpenFile(&info);
      ASSERT_NE(h, nullptr) << path << ": " << info.error;
    } else {
      ASSERT_EQ(FltNewPage(h, &info), 0);
    }
    const uint64_t packed = (uint64_t{page.bits} * page.width + 7) / 8;
    ASSERT_EQ(page.rows.size(), packed * page.height);
    std::vector<uint8_t> rows = page.rows;
    // Bottom-up types take the rows bottom first.
    if (type == 0 || type == 34)
      for (uint32_t y = 0; y < page.height / 2; ++y)
        std::swap_ranges(rows.begin() + y * packed, rows.begin() + (y + 1) * packed,
                         rows.begin() + (page.height - 1 - y) * packed);
    unsigned done = 0;
    ASSERT_EQ(FltWriteFile(h, rows.data(), page.height, &done), 0);
  }
  ASSERT_EQ(FltCloseFile(h, 1), 0);
}

// A 1-bit page whose pixel (x, y) is black when f(x, y).
template <typename F>
FilePage MonoPage(uint32_t w, uint32_t h, F f) {
  FilePage page{w, h, 1, Bytes(size_t((w + 7) / 8) * h, 0), {}, 300};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (f(x, y)) page.rows[y * ((w + 7) / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
  return page;
}

inline FilePage BytePage(uint32_t w, uint32_t h, std::vector<FltRgbQuad> palette, int16_t dpi = 300) {
  FilePage page{w, h, 8, Bytes(size_t(w) * h), std::move(palette), dpi};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) page.rows[y * w + x] = uint8_t((x + 3 * y) & 0xFF);
  return page;
}

inline std::vector<FltRgbQuad> Ramp(bool inverted) {
  std::vector<FltRgbQuad> p(256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = uint8_t(inverted ? 255 - i : i);
    p[i] = FltRgbQuad{v, v, v, 0};
  }
  return p;
}

// Stands in front of the dispatcher: records the records it is given at open and new page, the
// rows written and the blocks read; can fail the writing of a page.
class FilterRecorder {
 public:
  FilterRecorder() {
    active = this;
    kelda::SetFilterApi(&api_);
  }
  ~FilterRecorder() {
    kelda::SetFilterApi(nullptr);
    active = nullptr;
  }

  std::vector<FltFileInfo> records;  // at open and every new page (as given)
  std::vector<Bytes> written;        // one per FltWriteFile
  std::vector<unsigned> readBlocks;
  int failWritesOfPage = 0;          // 1-based page whose rows fail; 0 none
  std::vector<int> closes;           // commit flags

  static inline FilterRecorder* active = nullptr;

 private:
  static const kelda::FilterApi& Real() { return kelda::DispatcherApi(); }
  static int GetInfo(FltFileInfo* info) { return Real().getFileInfo(info); }
  static FLTHANDLE Open(FltFileInfo* info) {
    active->records.push_back(*info);
    return Real().openFile(info);
  }
  static int Read(FLTHANDLE h, uint8_t* rows, unsigned count, unsigned* done) {
    active->readBlocks.push_back(count);
    return Real().readFile(h, rows, count, done);
  }
  static int Write(FLTHANDLE h, const uint8_t* rows, unsigned count, unsigned* done) {
    const FltFileInfo& info = active->records.back();
    if (active->failWritesOfPage == int(active->records.size())) {
      *done = 0;
      return FLT_ERR_WRITE;
    }
    const size_t packed = (size_t(info.bitCount) * info.width + 7) / 8;
    active->written.emplace_back(rows, rows + packed * count);
    return Real().writeFile(h, rows, count, done);
  }
  static int NewPage(FLTHANDLE h, FltFileInfo* info) {
    if (info->flags & FLT_WRITE) active->records.push_back(*info);
    return Real().newPage(h, info);
  }
  static int Close(FLTHANDLE h, int commit) {
    active->closes.push_back(commit);
    return Real().closeFile(h, commit);
  }

  kelda::FilterApi api_{GetInfo, Open, Read, Write, NewPage, Close};
};

// Answers the file dialog: records what it was offered, then picks a filter and a name.
class ScriptedChooser : public ui::StandardDialogs {
 public:
  ScriptedChooser() { ui::SetStandardDialogs(this); }
  ~ScriptedChooser() override { ui::SetStandardDialogs(nullptr); }
  bool ChooseFile(ui::FileRequest& request) override {
    offered = request;
    ++calls;
    if (!answer) return false;
    return answer(request);
  }
  bool ChooseColor(ui::ColorRequest&) override { return false; }
  bool ChooseFolder(ui::FolderRequest&) override { return false; }

  std::function<bool(ui::FileRequest&)> answer;
  ui::FileRequest offered;
  int calls = 0;
};

// A document whose pump runs a script between blocks of rows.
class PumpDoc : public kelda::CQUILLARNDoc {
 public:
  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump(*this);
  }
  bool UserAbortRequested() const override { return abort; }
  void ClearUserAbort() override { abort = false; }

  std::function<void(PumpDoc&)> onPump;
  int pumps = 0;
  bool abort = false;
};

}  // namespace apptest
