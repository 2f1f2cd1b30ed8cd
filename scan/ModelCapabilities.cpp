/*
 * Holds two constant tables, kModels and kLimits, and the lookups that read them. Short int arrays
 * are wrapped as IntList values, and Row copies the chosen lists into fixed-size arrays with a
 * count beside each, so many models share one list in the source while each row stands alone.
 * kModels is indexed by the model code itself and kLimits by the code minus 18, so rows must keep
 * their places. Both are built at compile time, and pointers handed out stay valid for the whole
 * run.
 */
#include "scan/ModelCapabilities.h"

#include "scan/ScanStrings.h"

namespace scan {
namespace {

// A view of a list: it does not own the items, so they must be arrays that outlive it, as the
// constants below do.
struct IntList {
  const int* items;
  int count;
};

// Takes the length from the array type, so adding an item to a list needs no second edit for its
// count.
template <int N>
constexpr IntList L(const int (&items)[N]) {
  return {items, N};
}

// Paper lists (paper-size table rows).
constexpr int kPA[] = {43, 0, 1, 2, 3, 4, 6, 7, 8, 9, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28, 29, 30, 31, 32, 10};
// The same as kPA without rows 0, 6, 17, 24, 28 and 29.
constexpr int kPB[] = {43, 1, 2, 3, 4, 7, 8, 9, 18, 19, 20, 21, 25, 26, 27, 30, 31, 32, 10};
// kPB with rows 24 and 29 put back.
constexpr int kPC[] = {43, 1, 2, 3, 4, 7, 8, 9, 18, 19, 20, 21, 24, 25, 26, 27, 29, 30, 31, 32, 10};
// kPC with rows 15 and 16 added ahead of the closing 10.
constexpr int kPD[] = {43, 1, 2, 3, 4, 7, 8, 9, 18, 19, 20, 21, 24, 25, 26, 27, 29, 30, 31, 32, 15, 16, 10};
// kPA with rows 42, 22 and 23 added; 42 takes the first place ahead of 43.
constexpr int kPE[] = {42, 43, 0, 1, 2, 3, 4, 6, 7, 8, 9, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                       30, 31, 32, 10};
// kPE with row 5 added. At 29 entries it is the longest paper list, against 44 places in anPapers.
constexpr int kPF[] = {42, 43, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                       29, 30, 31, 32, 10};
// Resolution lists (dpi).
constexpr int kR1[] = {100, 200, 400};
// Unlike the other resolution lists this one starts at 200, so its first entry must not be taken
// for 100.
constexpr int kR2[] = {200, 300, 400, 600, 800};
constexpr int kR3[] = {100, 200, 300, 400, 600};
constexpr int kR4[] = {100, 200, 300, 400, 600, 800};
constexpr int kR5[] = {100, 200, 300, 400, 600, 800, 1200, 1600};
constexpr int kR6[] = {100, 200, 300, 400, 600, 800, 1200, 1800, 2400, 3600, 4800};
// Twelve entries, the longest resolution list; anResolutions has 13 places.
constexpr int kR7[] = {100, 200, 300, 400, 600, 800, 1200, 1800, 2400, 3600, 4800, 9600};
constexpr int kR8[] = {100, 200, 300, 400, 600, 800, 1200};
// Preset lists (preset table rows; the first is the model's default document type).
constexpr int kS0[] = {0};
// Not in ascending order: the order is data, and sorting a preset list could change which entry
// comes first and so the default.
constexpr int kS1[] = {1, 3, 2, 4};
constexpr int kS2[] = {5, 6, 7, 8, 9};
constexpr int kS3[] = {10, 11, 12, 13, 14};
constexpr int kS4[] = {15, 17, 16, 18};
constexpr int kS5[] = {19, 20, 21, 22, 23};
constexpr int kS6[] = {24, 26, 25, 27, 28};
constexpr int kS7[] = {29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
// The longest preset list, with eleven entries. kS9 to kS12 are selections from it that keep 39 in
// front, so they share its default document type.
constexpr int kS8[] = {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
constexpr int kS9[] = {39, 40, 41, 42, 45, 46, 47};
constexpr int kS10[] = {39, 40, 41, 42};
constexpr int kS11[] = {39, 40, 41, 42, 43, 48};
constexpr int kS12[] = {39, 40, 41, 42, 43, 45, 46, 47, 48};
// Begins with 43 instead of 39, so models 59 and 60, the two rows that use it, start with a
// different default document type.
constexpr int kS13[] = {43, 45, 46, 47, 48};
// Output lists (output type codes, in display order).
constexpr int kO1[] = {0};
constexpr int kO2[] = {0, 1};
constexpr int kO3[] = {0, 2};
constexpr int kO4[] = {0, 1, 2};
// Seven codes fill anOutputs completely; an eighth needs a larger array in ScannerModelInfo. Code
// 6 stands before 5 on purpose of display, so the list is not sorted.
constexpr int kO5[] = {0, 1, 2, 3, 4, 6, 5};
// kO5 without code 0, used by rows 59 and 60. Code that reads a row's outputs therefore cannot
// take 0 as present everywhere.
constexpr int kO6[] = {1, 2, 3, 4, 6, 5};
// Fills the three places of anQualities. Rows 24 to 65 carry this list, rows 0 to 23 have none.
constexpr int kQ[] = {0, 1, 2};

constexpr IntList PA = L(kPA), PB = L(kPB), PC = L(kPC), PD = L(kPD), PE = L(kPE), PF = L(kPF);
constexpr IntList R1 = L(kR1), R2 = L(kR2), R3 = L(kR3), R4 = L(kR4), R5 = L(kR5), R6 = L(kR6), R7 = L(kR7),
                  R8 = L(kR8);
constexpr IntList S0 = L(kS0), S1 = L(kS1), S2 = L(kS2), S3 = L(kS3), S4 = L(kS4), S5 = L(kS5), S6 = L(kS6),
                  S7 = L(kS7), S8 = L(kS8), S9 = L(kS9), S10 = L(kS10), S11 = L(kS11), S12 = L(kS12),
                  S13 = L(kS13);
constexpr IntList O1 = L(kO1), O2 = L(kO2), O3 = L(kO3), O4 = L(kO4), O5 = L(kO5), O6 = L(kO6);
constexpr IntList kQualities = L(kQ);
// The null pointer is never read, because a count of 0 ends the copy loop before its first step.
constexpr IntList kNone = {nullptr, 0};

template <int N>
constexpr void CopyList(int& count, int (&to)[N], IntList from) {
  // The count is the full length of the source, even where the loop would stop at N, so a list
  // must fit its array or the count would run past the copied items.
  count = from.count;
  for (int i = 0; i < from.count && i < N; ++i) to[i] = from.items[i];
}

// The five lists have the same type, so the compiler accepts them in a wrong order; keep to
// papers, resolutions, presets, outputs, qualities.
constexpr ScannerModelInfo Row(int nameId, IntList papers, IntList resolutions, IntList presets, IntList outputs,
                               IntList qualities) {
  // Zeroes the places behind each list. 0 is also a real paper row and output code, so the end of
  // a list is known from its count and not from a zero.
  ScannerModelInfo row{};
  row.nNameId = nameId;
  CopyList(row.nPaperCount, row.anPapers, papers);
  CopyList(row.nResolutionCount, row.anResolutions, resolutions);
  CopyList(row.nPresetCount, row.anPresets, presets);
  CopyList(row.nOutputCount, row.anOutputs, outputs);
  CopyList(row.nQualityCount, row.anQualities, qualities);
  return row;
}

// The position is the model code, and the trailing numbers are just a reading aid. Name ids are
// 503 plus the row up to row 36 (539) and 508 plus the row from row 37 (545), so they cannot be
// computed with one offset. Rows 2 and 7 have a name but empty lists. The lists are not derived
// from kLimits: model 24 lists resolutions up to 4800 here and has 800 as its largest there.
constexpr ScannerModelInfo kModels[kModelCount] = {
    Row(503, PA, R1, S0, O1, kNone),  // 0
    Row(504, PB, R1, S0, O1, kNone),  // 1
    Row(505, kNone, kNone, kNone, kNone, kNone),  // 2
    Row(506, PC, R2, S1, O2, kNone),  // 3
    Row(507, PE, R3, S2, O3, kNone),  // 4
    Row(508, PE, R4, S2, O3, kNone),  // 5
    Row(509, PE, R4, S3, O3, kNone),  // 6
    Row(510, kNone, kNone, kNone, kNone, kNone),  // 7
    Row(511, PE, R4, S3, O3, kNone),  // 8
    Row(512, PD, R2, S1, O2, kNone),  // 9
    Row(513, PC, R2, S4, O4, kNone),  // 10
    Row(514, PD, R2, S4, O4, kNone),  // 11
    Row(515, PE, R5, S5, O3, kNone),  // 12
    Row(516, PE, R4, S6, O5, kNone),  // 13
    Row(517, PC, R4, S6, O5, kNone),  // 14
    Row(518, PE, R4, S6, O5, kNone),  // 15
    Row(519, PE, R4, S7, O5, kNone),  // 16
    Row(520, PE, R4, S7, O5, kNone),  // 17
    Row(521, PC, R4, S8, O5, kNone),  // 18
    Row(522, PC, R4, S8, O5, kNone),  // 19
    Row(523, PE, R4, S9, O5, kNone),  // 20
    Row(524, PE, R4, S9, O5, kNone),  // 21
    Row(525, PE, R4, S8, O5, kNone),  // 22
    Row(526, PE, R4, S8, O5, kNone),  // 23
    Row(527, PF, R6, S8, O5, kQualities),  // 24
    Row(528, PF, R6, S8, O5, kQualities),  // 25
    Row(529, PF, R6, S8, O5, kQualities),  // 26
    Row(530, PF, R7, S8, O5, kQualities),  // 27
    Row(531, PF, R6, S8, O5, kQualities),  // 28
    Row(532, PF, R6, S8, O5, kQualities),  // 29
    Row(533, PF, R6, S8, O5, kQualities),  // 30
    Row(534, PF, R7, S8, O5, kQualities),  // 31
    Row(535, PF, R6, S10, O4, kQualities),  // 32
    Row(536, PF, R6, S10, O4, kQualities),  // 33
    Row(537, PF, R6, S10, O4, kQualities),  // 34
    Row(538, PF, R7, S9, O5, kQualities),  // 35
    Row(539, PF, R6, S10, O4, kQualities),  // 36
    Row(545, PC, R6, S8, O5, kQualities),  // 37
    Row(546, PC, R7, S8, O5, kQualities),  // 38
    Row(547, PC, R6, S10, O4, kQualities),  // 39
    Row(548, PC, R7, S9, O5, kQualities),  // 40
    Row(549, PE, R8, S10, O4, kQualities),  // 41
    Row(550, PE, R8, S8, O5, kQualities),  // 42
    Row(551, PE, R8, S10, O4, kQualities),  // 43
    Row(552, PE, R8, S8, O5, kQualities),  // 44
    Row(553, PE, R8, S11, O5, kQualities),  // 45
    Row(554, PE, R7, S12, O5, kQualities),  // 46
    Row(555, PE, R7, S12, O5, kQualities),  // 47
    Row(556, PF, R6, S8, O5, kQualities),  // 48
    Row(557, PF, R7, S8, O5, kQualities),  // 49
    Row(558, PC, R7, S8, O5, kQualities),  // 50
    Row(559, PF, R6, S10, O4, kQualities),  // 51
    Row(560, PF, R7, S9, O5, kQualities),  // 52
    Row(561, PF, R7, S10, O4, kQualities),  // 53
    Row(562, PF, R7, S9, O5, kQualities),  // 54
    Row(563, PF, R6, S8, O5, kQualities),  // 55
    Row(564, PF, R7, S8, O5, kQualities),  // 56
    Row(565, PE, R7, S12, O5, kQualities),  // 57
    Row(566, PE, R8, S12, O5, kQualities),  // 58
    Row(567, PE, R7, S13, O6, kQualities),  // 59
    Row(568, PE, R7, S13, O6, kQualities),  // 60
    Row(569, PE, R6, S12, O5, kQualities),  // 61
    Row(570, PE, R7, S12, O5, kQualities),  // 62
    Row(571, PE, R7, S12, O5, kQualities),  // 63
    Row(572, PE, R7, S12, O5, kQualities),  // 64
    Row(573, PE, R7, S12, O5, kQualities),  // 65
};

// Models 18..65: width in mm and 1/1200 inch, largest resolution, default paper, capabilities.
constexpr ModelLimits kLimits[kLastScanModel - kFirstScanModel + 1] = {
    {635.0, 30912, 800, 34, "CMKRSOXLgchiF"},  // 18
    {635.0, 30912, 800, 34, "CMKRSOXLgchiF"},  // 19
    {1016.0, 51520, 800, 34, "CMKRSOXLgchiF"},  // 20
    {1016.0, 51520, 800, 34, "CMKRSOXLgchiF"},  // 21
    {1016.0, 51520, 800, 34, "CMKRSOXLgchiF"},  // 22
    {1016.0, 51520, 800, 34, "CMKRSOXLgchiF"},  // 23
    {1066.8, 51520, 800, 34, "CMKQSOXLgchiF"},  // 24
    {1066.8, 51520, 800, 34, "CMKQSOXLgchiF"},  // 25
    {1066.8, 51520, 4800, 34, "CMKQSOXLgchiF"},  // 26
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiF"},  // 27
    {1066.8, 51520, 800, 34, "CMKQSOXLgchiFT"},  // 28
    {1066.8, 51520, 800, 34, "CMKQSOXLgchiFT"},  // 29
    {1066.8, 51520, 4800, 34, "CMKQSOXLgchiFT"},  // 30
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiFT"},  // 31
    {1066.8, 51520, 800, 34, "KQSOLgh"},  // 32
    {1066.8, 51520, 800, 34, "KQSOLgh"},  // 33
    {1066.8, 51520, 4800, 34, "KQSOLgh"},  // 34
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiF"},  // 35
    {1066.8, 51520, 800, 34, "KQSOLgh"},  // 36
    {635.0, 30912, 800, 34, "CMKQSOXLgchiF"},  // 37
    {635.0, 30912, 9600, 34, "CMKQSOXLgchiF"},  // 38
    {635.0, 30912, 800, 34, "KQSOLgh"},  // 39
    {635.0, 30912, 9600, 34, "CMKQSOXLgchiF"},  // 40
    {932.2, 44040, 1200, 3, "QOLh"},  // 41
    {932.2, 44040, 1200, 3, "CMQOYLhiF"},  // 42
    {932.2, 44040, 1200, 3, "QOLg"},  // 43
    {932.2, 44040, 1200, 3, "CMQOXLhiF"},  // 44
    {932.2, 44040, 1200, 3, "CMQLhiF"},  // 45
    {932.2, 44040, 9600, 40, "CMKQAOgchiFBb"},  // 46
    {932.2, 44040, 9600, 40, "CMKQAOYhiFBb"},  // 47
    {1066.8, 51520, 800, 34, "CMKQSOXLgchiF"},  // 48
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiF"},  // 49
    {635.0, 30912, 9600, 34, "CMKQSOXLgchiF"},  // 50
    {1066.8, 51520, 800, 34, "KQSOLgh"},  // 51
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiF"},  // 52
    {1066.8, 51520, 9600, 34, "KQSOLgh"},  // 53
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiF"},  // 54
    {1066.8, 51520, 800, 34, "CMKQSOXLgchiFT"},  // 55
    {1066.8, 51520, 9600, 34, "CMKQSOXLgchiFT"},  // 56
    {932.2, 44040, 9600, 3, "CMKQOgchiFBb"},  // 57
    {932.2, 44040, 1200, 3, "CMQOhiFBb"},  // 58
    {932.2, 44040, 9600, 40, "CMKQAOYhiFBb"},  // 59
    {932.2, 44040, 9600, 40, "CMKQAOYhiFBb"},  // 60
    {932.2, 44040, 4800, 3, "CMKQEOYgchiFBbZ"},  // 61
    {932.2, 44040, 9600, 40, "CMKQAPOYgchiFBbZ"},  // 62
    {932.2, 44040, 9600, 40, "CMKQAPOYgchiFBbZ"},  // 63
    {932.2, 44040, 9600, 3, "CMKQOgchiFBbZ"},  // 64
    {932.2, 44040, 9600, 3, "CMKQOgchiFBbZ"},  // 65
};

}  // namespace

// Tests both ends, so -1, which DetectScanner leaves when it finds no model, gives null and not a
// read in front of the table.
const ScannerModelInfo* GetModelInfo(int row) { return row >= 0 && row < kModelCount ? &kModels[row] : nullptr; }

// Code 900 lies outside the table and is exchanged for row 10 first. GetModelRow(900) and
// GetModelRow(10) thus return the same pointer, and the row alone does not tell a TWAIN source
// from model 10.
const ScannerModelInfo* GetModelRow(int model) { return GetModelInfo(model == kTwainModel ? kTwainModelRow : model); }

const ModelLimits* GetModelLimits(int model) {
  // Model 18 reads entry 0 and model 65 entry 47, the last of 48. Models 0 to 17 and the TWAIN
  // code have a row in kModels but get null here, so a row that was found does not promise limits.
  return IsScanModel(model) ? &kLimits[model - kFirstScanModel] : nullptr;
}

std::string GetModelName(int model) {
  const ScannerModelInfo* row = GetModelRow(model);
  // The table holds string ids, and the text is fetched on each call.
  return row ? std::string(ScanStrings().Get(uint32_t(row->nNameId))) : std::string();
}

}  // namespace scan
