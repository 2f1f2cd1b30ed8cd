#include "scan/OutputPaperTable.h"

#include "scan/ScanStrings.h"

namespace scan {
namespace {

constexpr OutputPaperInfo kOutputPapers[kOutputPaperCount] = {
    {918, 0, 0},           // 0 the scanned size
    {1047, 896, 1250},     // 1 A0 carrier sheet, portrait
    {1048, 1250, 896},     // 2 A0 carrier sheet, landscape
    {1049, 596, 860},      // 3 A1 carrier sheet, portrait
    {1050, 860, 596},      // 4 A1 carrier sheet, landscape
    {858, 841, 1189},      // 5 JIS A0 portrait
    {859, 1189, 841},      // 6 JIS A0 landscape
    {860, 594, 841},       // 7 JIS A1 portrait
    {861, 841, 594},       // 8 JIS A1 landscape
    {862, 420, 594},       // 9 JIS A2 portrait
    {863, 594, 420},       // 10 JIS A2 landscape
    {864, 297, 420},       // 11 JIS A3 portrait
    {865, 420, 297},       // 12 JIS A3 landscape
    {866, 210, 297},       // 13 JIS A4 portrait
    {867, 297, 210},       // 14 JIS A4 landscape
    {868, 1030, 1456},     // 15 JIS B0 portrait
    {869, 1456, 1030},     // 16 JIS B0 landscape
    {870, 728, 1030},      // 17 JIS B1 portrait
    {871, 1030, 728},      // 18 JIS B1 landscape
    {872, 515, 728},       // 19 JIS B2 portrait
    {873, 728, 515},       // 20 JIS B2 landscape
    {874, 364, 515},       // 21 JIS B3 portrait
    {875, 515, 364},       // 22 JIS B3 landscape
    {876, 257, 364},       // 23 JIS B4 portrait
    {877, 364, 257},       // 24 JIS B4 landscape
    {878, 863.6, 1117.6},  // 25 ANSI E portrait
    {879, 1117.6, 863.6},  // 26 ANSI E landscape
    {880, 558.8, 863.6},   // 27 ANSI D portrait
    {881, 863.6, 558.8},   // 28 ANSI D landscape
    {882, 431.8, 558.8},   // 29 ANSI C portrait
    {883, 558.8, 431.8},   // 30 ANSI C landscape
    {884, 279.4, 431.8},   // 31 ANSI B portrait
    {885, 431.8, 279.4},   // 32 ANSI B landscape
    {886, 215.9, 279.4},   // 33 ANSI A portrait
    {887, 279.4, 215.9},   // 34 ANSI A landscape
    {888, 762, 1066.8},    // 35 ARCH E1 portrait
    {889, 1066.8, 762},    // 36 ARCH E1 landscape
    {890, 914.4, 1219.2},  // 37 ARCH E portrait
    {891, 1219.2, 914.4},  // 38 ARCH E landscape
    {892, 609.6, 914.4},   // 39 ARCH D portrait
    {893, 914.4, 609.6},   // 40 ARCH D landscape
    {894, 457.2, 609.6},   // 41 ARCH C portrait
    {895, 609.6, 457.2},   // 42 ARCH C landscape
    {896, 304.8, 457.2},   // 43 ARCH B portrait
    {897, 457.2, 304.8},   // 44 ARCH B landscape
    {898, 228.6, 304.8},   // 45 ARCH A portrait
    {899, 304.8, 228.6},   // 46 ARCH A landscape
    {900, 880, 1230},      // 47 DIN A0 portrait
    {901, 1230, 880},      // 48 DIN A0 landscape
    {902, 625, 880},       // 49 DIN A1 portrait
    {903, 880, 625},       // 50 DIN A1 landscape
    {904, 450, 625},       // 51 DIN A2 portrait
    {905, 625, 450},       // 52 DIN A2 landscape
    {906, 330, 450},       // 53 DIN A3 portrait
    {907, 450, 330},       // 54 DIN A3 landscape
    {908, 240, 330},       // 55 DIN A4 portrait
    {909, 330, 240},       // 56 DIN A4 landscape
};

}  // namespace

const OutputPaperInfo* GetOutputPaperInfo(int row) {
  return row >= 0 && row < kOutputPaperCount ? &kOutputPapers[row] : nullptr;
}

std::string GetOutputPaperName(int row) {
  const OutputPaperInfo* info = GetOutputPaperInfo(row);
  return info ? std::string(ScanStrings().Get(static_cast<uint32_t>(info->nNameId))) : std::string();
}

}  // namespace scan
