#include "scan/PaperTable.h"

#include "scan/ScanStrings.h"

namespace scan {
namespace {

constexpr PaperSizeInfo kPapers[kPaperCount] = {
    {150, 841, 1189, 2},      // 0 JIS A0
    {151, 594, 841, 2},       // 1 JIS A1
    {152, 420, 594, 2},       // 2 JIS A2
    {153, 297, 420, 2},       // 3 JIS A3
    {154, 210, 297, 2},       // 4 JIS A4
    {155, 1030, 1456, 2},     // 5 JIS B0
    {156, 728, 1030, 2},      // 6 JIS B1
    {157, 515, 728, 2},       // 7 JIS B2
    {158, 364, 515, 2},       // 8 JIS B3
    {159, 257, 364, 2},       // 9 JIS B4
    {160, 896, 1800, 0},      // 10 user-defined
    {910, 896, 1800, 0},      // 11 user-defined 1
    {911, 210, 297, 0},       // 12 user-defined 2
    {912, 210, 297, 0},       // 13 user-defined 3
    {913, 210, 297, 0},       // 14 user-defined 4
    {161, 400, 500, 0},       // 15 aluminium board 1
    {162, 500, 600, 0},       // 16 aluminium board 2
    {163, 863.6, 1117.6, 3},  // 17 ANSI E
    {164, 558.8, 863.6, 3},   // 18 ANSI D
    {165, 431.8, 558.8, 3},   // 19 ANSI C
    {166, 279.4, 431.8, 3},   // 20 ANSI B
    {167, 215.9, 279.4, 3},   // 21 ANSI A
    {168, 762, 1066.8, 4},    // 22 ARCH E1
    {169, 914.4, 1219.2, 4},  // 23 ARCH E
    {170, 609.6, 914.4, 4},   // 24 ARCH D
    {171, 457.2, 609.6, 4},   // 25 ARCH C
    {172, 304.8, 457.2, 4},   // 26 ARCH B
    {173, 228.6, 304.8, 4},   // 27 ARCH A
    {174, 880, 1230, 5},      // 28 DIN A0
    {175, 625, 880, 5},       // 29 DIN A1
    {176, 450, 625, 5},       // 30 DIN A2
    {177, 330, 450, 5},       // 31 DIN A3
    {178, 240, 330, 5},       // 32 DIN A4
    {179, 0, 0, 0},           // 33 automatic
    {180, 0, 0, 0},           // 34 automatic, standard sizes
    {181, 0, 0, 0},           // 35 automatic, JIS
    {182, 0, 0, 0},           // 36 automatic, ANSI
    {183, 0, 0, 0},           // 37 automatic, ARCH
    {184, 0, 0, 0},           // 38 automatic, DIN
    {914, 210, 297, 0},       // 39 specified size
    {187, 0, 0, 0},           // 40 automatic, JIS A
    {188, 0, 0, 0},           // 41 automatic, JIS B
    {189, 896, 1250, 0},      // 42 A0 carrier sheet
    {190, 596, 860, 0},       // 43 A1 carrier sheet
};

}  // namespace

const PaperSizeInfo* GetPaperInfo(int row) { return row >= 0 && row < kPaperCount ? &kPapers[row] : nullptr; }

std::string GetPaperRowName(int row) {
  const PaperSizeInfo* info = GetPaperInfo(row);
  return info ? std::string(ScanStrings().Get(uint32_t(info->nNameId))) : std::string();
}

}  // namespace scan
