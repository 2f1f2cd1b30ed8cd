/*
 * Answers requests for bitmaps, by id or by name, and holds the table that pairs command ids with
 * picture numbers. A request by id tries the makers registered at run time first, then the command
 * pictures, whose number is turned back into a command through the table and drawn by
 * DrawCommandPicture. A request by name builds a button face at the size the dialogs use. The
 * registered makers sit in one map behind one mutex, while the tables are constant and need no
 * lock. No bitmap is kept here, so the built-in pictures are drawn afresh at each load.
 */
#include "frame/CommandImages.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "frame/CommandPictures.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace {

// The second number is not the row's index: {32800, 85} is row 1 but shows picture 85.
// MakeCommandBitmap therefore searches for the row with FindCommandImageRow.
const CommandImage kTable[] = {
    {57601, 0},   {32800, 85},  {35017, 98},  {57603, 1},   {57607, 2},   {57605, 3},   {57643, 4},   {57644, 5},
    {57635, 6},   {57634, 7},   {32904, 8},   {57637, 9},   {32905, 10},  {32900, 11},  {32901, 12},  {32902, 13},
    {32903, 14},  {32908, 74},  {32906, 75},  {35019, 97},  {32907, 76},  {32909, 77},  {33000, 15},  {33009, 16},
    {33002, 17},  {33001, 18},  {33004, 19},  {33014, 20},  {35013, 95},  {33015, 21},  {33003, 22},  {33013, 23},
    {33101, 24},  {33103, 129}, {33170, 25},  {33171, 26},  {33172, 27},  {33173, 28},  {33174, 29},  {33175, 30},
    {33176, 31},  {33177, 32},  {33178, 33},  {33179, 34},  {33180, 35},  {33181, 36},  {33182, 37},  {33183, 38},
    {33184, 39},  {33185, 40},  {33200, 41},  {33206, 42},  {33207, 43},  {33215, 78},  {33220, 96},  {33226, 134},
    {33228, 136}, {33230, 44},  {33231, 45},  {33232, 46},  {33233, 47},  {33234, 48},  {33235, 130}, {33236, 49},
    {33237, 50},  {33238, 51},  {33239, 52},  {33227, 135}, {33229, 137}, {33240, 53},  {33241, 54},  {33242, 55},
    {33243, 56},  {33244, 57},  {33245, 131}, {33246, 58},  {33247, 59},  {33248, 60},  {33249, 61},  {33250, 99},
    {33251, 100}, {33252, 101}, {33253, 102}, {33254, 103}, {33255, 104}, {33256, 105}, {33257, 106}, {33258, 107},
    {33259, 108}, {33260, 132}, {33261, 109}, {33262, 110}, {33263, 111}, {33264, 112}, {33265, 113}, {33266, 133},
    {33267, 114}, {33268, 115}, {33269, 116}, {33270, 117}, {33271, 118}, {33272, 119}, {33273, 120}, {33274, 121},
    {33275, 122}, {33276, 123}, {33277, 124}, {33278, 125}, {33279, 126}, {33280, 127}, {33281, 128}, {33282, 62},
    {33283, 63},  {33284, 64},  {33285, 65},  {33286, 66},  {33287, 67},  {33209, 68},  {33216, 79},  {33297, 94},
    {33210, 83},  {33213, 84},  {33214, 80},  {33211, 82},  {33293, 88},  {33212, 81},  {33218, 89},  {33217, 87},
    {33219, 90},  {33294, 91},  {33295, 92},  {33296, 93},  {33201, 69},  {33202, 70},  {33203, 71},  {33204, 72},
    {33205, 73},
};
static_assert(std::size(kTable) == 137);

// These are picture numbers, not rows: 95 means the row {35013, 95}.
const int kDefaultButtons[] = {0,  1,  2,  -1, 6,  7,  9,  11, 12, 13, 14, 74, 75, -1,
                               15, 16, 18, 17, 95, -1, 24, 129, -1, 69, 70, 71, 72, 73};
static_assert(std::size(kDefaultButtons) == 28);

// The lock and the map are function statics, built at first use, so a static initialiser in
// another source file can already register a bitmap.
std::mutex& ResourceLock() {
  static std::mutex lock;
  return lock;
}
// Hold ResourceLock for as long as the returned reference or an iterator into it is in use.
std::map<uint32_t, std::function<plat::UniqueBitmap()>>& Resources() {
  static std::map<uint32_t, std::function<plat::UniqueBitmap()>> resources;
  return resources;
}

}  // namespace

std::span<const CommandImage> CommandImageTable() { return kTable; }
std::span<const int> DefaultToolButtons() { return kDefaultButtons; }

int FindCommandImageRow(int bitmap) {
  for (size_t i = 0; i < std::size(kTable); ++i)
    if (kTable[i].bitmap == bitmap) return static_cast<int>(i);
  return -1;
}

plat::UniqueBitmap LoadBitmapResource(uint32_t id) {
  std::function<plat::UniqueBitmap()> maker;
  {
    // The maker is copied under the lock and called after its release. std::mutex is not
    // recursive, so a maker that loads or registers another bitmap would otherwise deadlock.
    std::lock_guard<std::mutex> hold(ResourceLock());
    auto it = Resources().find(id);
    if (it != Resources().end()) maker = it->second;
  }
  // A registered maker replaces the built-in picture of its id, and its null is final. An empty
  // function counts as not registered.
  if (maker) return maker();
  // Id 3587 gives 3587 - 3501 = 86, the number without a row.
  if (id >= kFirstCommandBitmap && id < kFirstCommandBitmap + kCommandBitmapCount)
    return MakeCommandBitmap(static_cast<int>(id - kFirstCommandBitmap));
  return nullptr;
}

plat::UniqueBitmap LoadBitmapResource(std::string_view name) {
  // The faces by caption and suffix: up, down, disabled.
  constexpr std::string_view kFaces[] = {"SELECT", "VIEWLIST", "VIEWICON", "VIEWDETAILS"};
  constexpr std::string_view kStates = "UDX";
  if (name.empty()) return nullptr;
  // The last letter's place in "UDX" is the state: "VIEWICOND" splits into "VIEWICON" and D, state
  // 1, and face 2 becomes list mode 1.
  const size_t state = kStates.find(name.back());
  if (state == std::string_view::npos) return nullptr;
  const std::string_view base = name.substr(0, name.size() - 1);
  for (size_t face = 0; face < std::size(kFaces); ++face) {
    if (base != kFaces[face]) continue;
    const RECT size = ui::DialogUnitsToPixels(RECT{0, 0, 16, 14});
    plat::UniqueBitmap bmp(plat::CreateBitmap(std::max<int>(size.right, 1), std::max<int>(size.bottom, 1), 1, 32, nullptr));
    if (!bmp) return nullptr;
    if (face == 0) DrawPickButtonFace(*bmp, static_cast<int>(state));
    else DrawListModeButtonFace(*bmp, static_cast<int>(face - 1), static_cast<int>(state));
    return bmp;
  }
  return nullptr;
}

void RegisterBitmapResource(uint32_t id, std::function<plat::UniqueBitmap()> maker) {
  std::lock_guard<std::mutex> hold(ResourceLock());
  Resources()[id] = std::move(maker);
}

// The pictures are drawn by frame/CommandPictures.cpp; the spare number no row uses has one too.
plat::UniqueBitmap MakeCommandBitmap(int number) {
  if (number < 0 || number >= kCommandBitmapCount) return nullptr;
  plat::UniqueBitmap bmp(plat::CreateBitmap(kCommandImageWidth, kCommandImageHeight, 1, 32, nullptr));
  if (!bmp) return nullptr;
  const int row = FindCommandImageRow(number);
  // A number in range but without a row asks for command 0, which draws the spare picture.
  const uint32_t command = row < 0 ? 0 : kTable[static_cast<size_t>(row)].command;
  if (!DrawCommandPicture(command, *bmp)) return nullptr;
  return bmp;
}

}  // namespace kelda
