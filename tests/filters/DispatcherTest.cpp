// The dispatcher's rules on records and arguments, and how it finds, binds and unloads plug-ins.

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "filters/dispatcher/FilterLibrary.h"
#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

std::string SmallBitmap(const ScratchDir& dir) {
  FltFileInfo w = MakeInfo(dir.File("s.bmp"), FLT_TYPE_BMP, FLT_WRITE);
  w.bitCount = 24;
  w.width = 3;
  w.height = 2;
  EXPECT_EQ(WriteRows(w, Bytes(18, 0x40)), 0);
  return w.path;
}

TEST(RecordTest, ShortRecordsAreAcceptedAndNeverWrittenPastTheirEnd) {
  ScratchDir dir;
  const std::string path = SmallBitmap(dir);
  FltFileInfo info = MakeInfo(path, FLT_TYPE_BMP);
  info.size = FLT_INFO_MIN_SIZE;
  // A marker that must come back unchanged from calls made with the short size.
  info.jpegQuality = 0x5EED;
  info.page = 3;
  ASSERT_EQ(FltGetFileInfo(&info), 0);
  // The call raises size to the full value, so the tests set the short size again before each call
  // that needs it.
  EXPECT_EQ(info.size, FLT_INFO_SIZE);
  EXPECT_EQ(int32_t{info.jpegQuality}, 0x5EED);  // a copy: the packed field is not aligned
  // Page 3 was asked for; the record comes back with page 1.
  EXPECT_EQ(info.page, 1);
  EXPECT_EQ(info.width, 3u);

  info.size = FLT_INFO_MIN_SIZE;
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(info.size, FLT_INFO_SIZE);
  EXPECT_EQ(int32_t{info.jpegQuality}, 0x5EED);  // a copy: the packed field is not aligned
  EXPECT_EQ(FltCloseFile(h, 1), 0);

  // A record that really ends at 1418 bytes: nothing may touch the bytes after it.
  auto raw = std::make_unique<uint8_t[]>(FLT_INFO_MIN_SIZE);
  // The heap block is exactly as long as the short record, so a memory checker can catch a write
  // past it, which the full-size record above would hide.
  std::memcpy(raw.get(), &info, FLT_INFO_MIN_SIZE);
  auto* shortRecord = reinterpret_cast<FltFileInfo*>(raw.get());
  shortRecord->size = FLT_INFO_MIN_SIZE;
  ASSERT_EQ(FltGetFileInfo(shortRecord), 0);
  shortRecord->size = FLT_INFO_MIN_SIZE;
  h = FltOpenFile(shortRecord);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  EXPECT_EQ(shortRecord->size, FLT_INFO_SIZE);

  // One byte below the minimum is refused. FltGetFileInfo returns the code and leaves the error
  // field alone, while FltOpenFile can only return null and so puts the code in the record.
  info.size = FLT_INFO_MIN_SIZE - 1;
  info.error = -7;
  EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_PARAM);
  EXPECT_EQ(info.error, -7);
  EXPECT_EQ(FltOpenFile(&info), nullptr);
  EXPECT_EQ(info.error, FLT_ERR_PARAM);
}

// Codes 40 and -1 are bad parameters, while IMG and QTX are known types whose library cannot be
// had. The path does not exist either, so these results show that the type and library are settled
// before the file is looked at.
TEST(RecordTest, TypeCodesWithoutALibrary) {
  struct Case {
    int type;
    int code;
  } cases[] = {{40, FLT_ERR_PARAM}, {-1, FLT_ERR_PARAM}, {FLT_TYPE_IMG, FLT_ERR_LIBRARY}, {FLT_TYPE_QTX, FLT_ERR_LIBRARY}};
  for (const auto& c : cases) {
    FltFileInfo info = MakeInfo("/nonexistent/x", c.type);
    EXPECT_EQ(FltGetFileInfo(&info), c.code) << c.type;
    EXPECT_EQ(info.error, c.code) << c.type;
    // Cleared so that the code seen after the open was set by the open.
    info.error = 0;
    EXPECT_EQ(FltOpenFile(&info), nullptr) << c.type;
    EXPECT_EQ(info.error, c.code) << c.type;
  }
  // RTLD_NOLOAD gives a handle only for a library already in memory; null means that none was left
  // there.
  EXPECT_EQ(dlopen("imgfilter_img.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(RecordTest, NullArguments) {
  EXPECT_EQ(FltGetFileInfo(nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(FltOpenFile(nullptr), nullptr);
  unsigned done = 5;
  uint8_t row[64];
  EXPECT_EQ(FltReadFile(nullptr, row, 1, &done), FLT_ERR_PARAM);
  // A call refused for its handle leaves the caller's count as it was.
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(FltWriteFile(nullptr, row, 1, &done), FLT_ERR_PARAM);
  EXPECT_EQ(FltCloseFile(nullptr, 1), FLT_ERR_PARAM);
  FltFileInfo next = MakeInfo("", FLT_TYPE_BMP);
  next.error = -7;
  EXPECT_EQ(FltNewPage(nullptr, &next), FLT_ERR_PARAM);
  EXPECT_EQ(next.error, -7);

  ScratchDir dir;
  FltFileInfo info = MakeInfo(SmallBitmap(dir), FLT_TYPE_BMP);
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  // These refused calls use up no rows: the read further down still gets both.
  EXPECT_EQ(FltReadFile(h, row, 1, nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(FltReadFile(h, nullptr, 1, &done), FLT_ERR_PARAM);
  EXPECT_EQ(FltWriteFile(h, row, 1, &done), FLT_ERR_PARAM);  // a read instance
  EXPECT_EQ(FltNewPage(h, nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(FltNewPage(h, &info), 0);
  // Asks for 5 rows where 2 are left: the result is 0 and the count tells how many came. Only the
  // next read, with nothing left, is an error.
  EXPECT_EQ(FltReadFile(h, row, 5, &done), 0);  // still the same page
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(FltReadFile(h, row, 1, &done), FLT_ERR_READ);
  EXPECT_EQ(FltCloseFile(h, 1), 0);

  FltFileInfo missing = MakeInfo(dir.File("none.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(FltGetFileInfo(&missing), FLT_ERR_OPEN);
  EXPECT_EQ(missing.error, FLT_ERR_OPEN);
}

TEST(FilterLibraryTest, PathsAreFormedFromTheDispatchersFolderOnly) {
  // Several type codes share one library, so the name follows the family: DCX is served by the PCX
  // plug-in.
  EXPECT_STREQ(FilterLibraryName(FLT_TYPE_BMP_RLE8), "imgfilter_bmp.so");
  EXPECT_STREQ(FilterLibraryName(FLT_TYPE_CALS), "imgfilter_cals.so");
  EXPECT_STREQ(FilterLibraryName(FLT_TYPE_TIFF_JPEG_MULTI_LSB), "imgfilter_tiff.so");
  EXPECT_STREQ(FilterLibraryName(FLT_TYPE_IGR_RLE2), "imgfilter_igr.so");
  EXPECT_STREQ(FilterLibraryName(FLT_TYPE_DCX), "imgfilter_pcx.so");
  EXPECT_EQ(FilterLibraryPath("/opt/k/lib/", FLT_TYPE_BMP, 4096), "/opt/k/lib/imgfilter_bmp.so");
  // No bare name that the system's search would find instead.
  EXPECT_EQ(FilterLibraryPath("", FLT_TYPE_BMP, 4096), "");
  // 4080 letters, the slash and the 16 characters of the name make 4097, over the limit of 4096.
  // The result is empty and not a cut path, which could name another file.
  EXPECT_EQ(FilterLibraryPath(std::string(4080, 'd') + "/", FLT_TYPE_BMP, 4096), "");
}

// A copy of the dispatcher in a folder of its own, with stand-in plug-ins beside it.
class IsolatedDispatcher : public ::testing::Test {
 protected:
  // Only the SUN and RLC names get a plug-in; the BMP one is left out on purpose for the last
  // test. RTLD_LOCAL keeps the copy's symbols apart from those of the dispatcher linked into the
  // test.
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(IMGFILTER_PATH, dir_.File("libimgfilter.so"));
    fs::copy_file(FAKE_NO_WRITE_PATH, dir_.File("imgfilter_sun.so"));
    fs::copy_file(FAKE_FILTER_PATH, dir_.File("imgfilter_rlc.so"));
    lib_ = dlopen(dir_.File("libimgfilter.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    getInfo_ = reinterpret_cast<decltype(getInfo_)>(dlsym(lib_, "FltGetFileInfo"));
    open_ = reinterpret_cast<decltype(open_)>(dlsym(lib_, "FltOpenFile"));
    read_ = reinterpret_cast<decltype(read_)>(dlsym(lib_, "FltReadFile"));
    close_ = reinterpret_cast<decltype(close_)>(dlsym(lib_, "FltCloseFile"));
  }
  // Runs before the members are destroyed, so the copy is unloaded while dir_ still exists. lib_
  // is null if loading failed in SetUp.
  void TearDown() override {
    if (lib_) dlclose(lib_);
  }
  // Asks without loading. A successful dlopen adds a reference even with RTLD_NOLOAD, so it is
  // given back at once; otherwise the question itself would keep the plug-in in memory.
  bool Loaded(const char* name) {
    void* h = dlopen(dir_.File(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }

  ScratchDir dir_;
  void* lib_ = nullptr;
  int (*getInfo_)(FltFileInfo*) = nullptr;
  FLTHANDLE (*open_)(FltFileInfo*) = nullptr;
  int (*read_)(FLTHANDLE, uint8_t*, unsigned, unsigned*) = nullptr;
  int (*close_)(FLTHANDLE, int) = nullptr;
};

// Opening needs the whole set of functions, so one missing makes it fail with the library error,
// and the plug-in must not stay loaded. The same plug-in still answers FltGetFileInfo, and is
// unloaded after that call too.
TEST_F(IsolatedDispatcher, APlugInWithoutOneFunctionIsRefusedAndUnloaded) {
  FltFileInfo info = MakeInfo(dir_.File("x"), FLT_TYPE_SUN);
  EXPECT_EQ(open_(&info), nullptr);
  EXPECT_EQ(info.error, FLT_ERR_LIBRARY);
  EXPECT_FALSE(Loaded("imgfilter_sun.so"));
  EXPECT_EQ(getInfo_(&info), 0);  // FltGetFileInfo binds only itself
  EXPECT_FALSE(Loaded("imgfilter_sun.so"));
}

TEST_F(IsolatedDispatcher, ThePlugInStaysLoadedWhileAFileIsOpenAndCloseGivesItsResult) {
  FltFileInfo info = MakeInfo(dir_.File("x"), FLT_TYPE_RLC);
  // Two handles share one plug-in, so closing the first must not unload it under the second.
  FLTHANDLE a = open_(&info);
  FLTHANDLE b = open_(&info);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  unsigned done = 0;
  uint8_t row[1];
  EXPECT_EQ(read_(a, row, 1, &done), 0);
  EXPECT_EQ(done, 7u);
  // The close hands back the plug-in's error code but still gives up its hold; after the second
  // close the library is gone.
  EXPECT_EQ(close_(a, 1), FLT_ERR_WRITE);
  EXPECT_TRUE(Loaded("imgfilter_rlc.so"));
  EXPECT_EQ(close_(b, 1), FLT_ERR_WRITE);
  EXPECT_FALSE(Loaded("imgfilter_rlc.so"));
}

// The BMP file is missing as well, but the missing plug-in is what gets reported, by both calls.
TEST_F(IsolatedDispatcher, AMissingPlugInIs131) {
  FltFileInfo info = MakeInfo(dir_.File("x.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(getInfo_(&info), FLT_ERR_LIBRARY);
  EXPECT_EQ(open_(&info), nullptr);
  EXPECT_EQ(info.error, FLT_ERR_LIBRARY);
}

}  // namespace
}  // namespace flt::test
