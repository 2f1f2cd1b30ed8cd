/*
 * Works out a new image size stated in pixels, as a paper size, as a resolution or as a ratio, and
 * runs the dialog for it. Sizes does the arithmetic without a window: Parse turns a typed text
 * into the value pair m_nNewWidthValue and m_nNewHeightValue, PixelSizes turns that pair into
 * pixels, and UpdateSizes renews the results, texts and editable flags. CResizeDialog feeds it
 * from control events and writes the outcome back with Push. While the dialog fills its own
 * controls writing_ is set, so that the notifications this causes are not taken for input.
 */
#include "imagecmd/ResizeDialog.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "app/FrameOptions.h"
#include "frame/StartupFrame.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imagecmd/PointCorrectDialog.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace resize;
using ui::ControlKind;

namespace {

constexpr uint32_t kOkHelp = 99539, kCancelHelp = 99639;

// The paper list's rows: id, name, width and height in millimetres.
const Paper kPapers[] = {
    {53, 1047, 896, 1250}, {54, 1048, 1250, 896}, {55, 1049, 596, 860}, {56, 1050, 860, 596},
    {0, 858, 841, 1189}, {1, 859, 1189, 841}, {2, 860, 594, 841}, {3, 861, 841, 594},
    {4, 862, 420, 594}, {5, 863, 594, 420}, {6, 864, 297, 420}, {7, 865, 420, 297},
    {8, 866, 210, 297}, {9, 867, 297, 210}, {10, 868, 1030, 1456}, {11, 869, 1456, 1030},
    {12, 870, 728, 1030}, {13, 871, 1030, 728}, {14, 872, 515, 728}, {15, 873, 728, 515},
    {16, 874, 364, 515}, {17, 875, 515, 364}, {18, 876, 257, 364}, {19, 877, 364, 257},
    {21, 878, 863.6, 1117.6}, {22, 879, 1117.6, 863.6}, {23, 880, 558.8, 863.6}, {24, 881, 863.6, 558.8},
    {25, 882, 431.8, 558.8}, {26, 883, 558.8, 431.8}, {27, 884, 279.4, 431.8}, {28, 885, 431.8, 279.4},
    {29, 886, 215.9, 279.4}, {30, 887, 279.4, 215.9}, {31, 888, 762, 1066.8}, {32, 889, 1066.8, 762},
    {33, 890, 914.4, 1219.2}, {34, 891, 1219.2, 914.4}, {35, 892, 609.6, 914.4}, {36, 893, 914.4, 609.6},
    {37, 894, 457.2, 609.6}, {38, 895, 609.6, 457.2}, {39, 896, 304.8, 457.2}, {40, 897, 457.2, 304.8},
    {41, 898, 228.6, 304.8}, {42, 899, 304.8, 228.6}, {43, 900, 880, 1230}, {44, 901, 1230, 880},
    {45, 902, 625, 880}, {46, 903, 880, 625}, {47, 904, 450, 625}, {48, 905, 625, 450},
    {49, 906, 330, 450}, {50, 907, 450, 330}, {51, 908, 240, 330}, {52, 909, 330, 240},
    {20, 160, 297, 210},
};

const plat::StringEntry kStrings[] = {
    {296, "DPI"}, {297, "用紙サイズ"}, {298, "解像度"}, {299, "倍率"},
    {160, "ユーザ定義"}, {858, "JIS A0縦"}, {859, "JIS A0横"},
    {860, "JIS A1縦"}, {861, "JIS A1横"}, {862, "JIS A2縦"},
    {863, "JIS A2横"}, {864, "JIS A3縦"}, {865, "JIS A3横"},
    {866, "JIS A4縦"}, {867, "JIS A4横"}, {868, "JIS B0縦"},
    {869, "JIS B0横"}, {870, "JIS B1縦"}, {871, "JIS B1横"},
    {872, "JIS B2縦"}, {873, "JIS B2横"}, {874, "JIS B3縦"},
    {875, "JIS B3横"}, {876, "JIS B4縦"}, {877, "JIS B4横"},
    {878, "ANSI E縦"}, {879, "ANSI E横"}, {880, "ANSI D縦"},
    {881, "ANSI D横"}, {882, "ANSI C縦"}, {883, "ANSI C横"},
    {884, "ANSI B縦"}, {885, "ANSI B横"}, {886, "ANSI A縦"},
    {887, "ANSI A横"}, {888, "ARCH E1縦"}, {889, "ARCH E1横"},
    {890, "ARCH E縦"}, {891, "ARCH E横"}, {892, "ARCH D縦"},
    {893, "ARCH D横"}, {894, "ARCH C縦"}, {895, "ARCH C横"},
    {896, "ARCH B縦"}, {897, "ARCH B横"}, {898, "ARCH A縦"},
    {899, "ARCH A横"}, {900, "DIN A0縦"}, {901, "DIN A0横"},
    {902, "DIN A1縦"}, {903, "DIN A1横"}, {904, "DIN A2縦"},
    {905, "DIN A2横"}, {906, "DIN A3縦"}, {907, "DIN A3横"},
    {908, "DIN A4縦"}, {909, "DIN A4横"}, {1047, "A0キャリアシート縦"},
    {1048, "A0キャリアシート横"}, {1049, "A1キャリアシート縦"}, {1050, "A1キャリアシート横"},
    {1159, "32ピクセル以上を指定してください。"}, {1213, "値が不正です。"}, {1262, "値が大きすぎます。"},
};

const plat::StringTable& Table() {
  static const plat::StringTable table(kStrings);
  return table;
}

// Clamp bends a computed value into the int range; FitsInt lets Parse refuse a typed one instead.
int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }
bool FitsInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// The number a text starts with after its blanks and tabs, as the C library reads one, but
// without its locale: a sign, digits with one point, an exponent; 0 when there is none.
double LeadingNumber(const std::string& text, size_t from) {
  // The caller has to skip the blanks; from must point at the sign or the first digit. The scan
  // finds where the number ends, and only that piece is converted: "12.5mm" gives 12.5 and "-3"
  // gives -3.
  size_t i = from;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // A lone sign or point ends here, so the piece cut out below has at least one digit and front()
  // is valid.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent counts only when a digit follows, so "1e" and "1e+" both read as 1.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  std::string number = text.substr(start, i - start);
  if (number.front() == '.') number.insert(number.begin(), '0');
  double v = 0.0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) v = std::abs(v) < 1.0 ? 0.0 : HUGE_VAL;
  return negative ? -v : v;
}

std::string Millimetres(int64_t hundredths) {
  // The second decimal is cut off, not rounded: 21590 shows as 215.9 and 8965 as 89.6.
  return plat::Format("%d.%d", hundredths / 100, (hundredths / 10) % 10);
}

}  // namespace

std::span<const Paper> resize::Papers() { return kPapers; }

// The ids do not follow the row order, so the table is searched rather than indexed. An unknown id
// gives null, which the caller has to handle.
const Paper* resize::FindPaper(int id) {
  for (const Paper& p : kPapers)
    if (p.id == id) return &p;
  return nullptr;
}

std::string resize::Text(uint32_t id) {
  // The program's own strings win over the table here, and ImageCmdText answers for ids that
  // neither has.
  if (plat::ProgramStrings().Contains(id)) return std::string(plat::ProgramStrings().Get(id));
  if (Table().Contains(id)) return std::string(Table().Get(id));
  return ImageCmdText(id);
}

// ---- the sizes without the window ----

int Sizes::Dpi() const { return pointcorrect::UsableResolution(m_nResolution); }

void Sizes::ShowUnit() {
  // The pixel way keeps this id. The paper way shows inches only when m_nInch is 1, and
  // millimetres for any other value.
  uint32_t id = 290;
  if (m_nWay == kPaperSize) id = m_nInch == 1 ? 295 : 291;
  else if (m_nWay == kResolution) id = 296;
  else if (m_nWay == kRatio) id = 299;
  m_strUnit = Text(id);
}

void Sizes::ShowCurrentSize() {
  const int dpi = Dpi();
  auto inUnit = [&](int pixels) -> std::string {
    switch (m_nWay) {
      case kPaperSize:
        if (m_nInch == 1) return plat::Format("%.2f", double(pixels) / dpi);
        return [&] {
          // Counts in whole tenths of a millimetre, rounded up: at 400 dpi, 1000 pixels give 635
          // and show as 63.5, while 1001 pixels give 635.6 and show as 63.6.
          const auto t = static_cast<int64_t>(std::ceil(double(pixels) * 254.0 / dpi));
          return plat::Format("%d.%d", t / 10, t % 10);
        }();
      // The resolution way shows the same dpi for both sides, and the ratio way leaves both texts
      // empty.
      case kResolution: return plat::Format("%d", dpi);
      case kRatio: return std::string();
      default: return plat::Format("%d", pixels);
    }
  };
  m_strCurrentWidth = inUnit(m_nCurrentWidth);
  m_strCurrentHeight = inUnit(m_nCurrentHeight);
}

// The value pair has a different meaning in each way: hundredths of a millimetre, dots per inch,
// percent or pixels. Divisions cut off: a 21000 wide paper at 400 dpi gives 3307 pixels, and 1000
// pixels at 400 dpi taken to 200 give 500. The products are 64 bits wide, so the caller can still
// see a result that leaves the int range.
void Sizes::PixelSizes(int64_t* width, int64_t* height) const {
  const int64_t dpi = Dpi();
  const int64_t w = m_nNewWidthValue, h = m_nNewHeightValue;
  switch (m_nWay) {
    case kPaperSize: *width = w * dpi / 2540, *height = h * dpi / 2540; break;
    case kResolution: *width = m_nCurrentWidth * w / dpi, *height = m_nCurrentHeight * h / dpi; break;
    case kRatio: *width = m_nCurrentWidth * w / 100, *height = m_nCurrentHeight * h / 100; break;
    default: *width = w, *height = h; break;
  }
}

// With reset the value pair and the input limit start afresh for the current way; without it the
// typed values stay and only what depends on them is renewed.
void Sizes::UpdateSizes(bool reset) {
  const int dpi = Dpi();
  if (reset) {
    switch (m_nWay) {
      case kPaperSize: {
        m_nMaxInput = 16000;
        if (m_nPaperId == kUserPaper) {
          m_nNewWidthValue = m_nUserPaperWidth;
          m_nNewHeightValue = m_nUserPaperHeight;
          // Without a stored user size the current image size is offered, rounded up so that
          // PixelSizes does not lose a pixel when it cuts off. At 400 dpi, 1001 pixels become
          // 6357, which gives 1001 again; 6356 would give 1000.
          if (m_nUserPaperWidth == 0 || m_nUserPaperHeight == 0) {
            m_nNewWidthValue = Clamp(static_cast<int64_t>(std::ceil(double(m_nCurrentWidth) * 2540.0 / dpi)));
            m_nNewHeightValue = Clamp(static_cast<int64_t>(std::ceil(double(m_nCurrentHeight) * 2540.0 / dpi)));
          }
        } else {
          const Paper* p = FindPaper(m_nPaperId);
          if (!p) p = &kPapers[0];
          m_nNewWidthValue = static_cast<int>(p->width * 100);
          m_nNewHeightValue = static_cast<int>(p->height * 100);
        }
        break;
      }
      case kResolution:
        m_nMaxInput = 1600;
        m_nNewWidthValue = m_nNewHeightValue = dpi;
        break;
      case kRatio:
        m_nMaxInput = 400;
        m_nNewWidthValue = m_nNewHeightValue = 100;
        break;
      default:
        // The paper limit of 16000 mm expressed in pixels, 251968 at 400 dpi. The minimum is taken
        // as a double, before the cast could overflow.
        m_nMaxInput = static_cast<int>(std::min(dpi * 16000.0 / 25.4, double(INT_MAX)));
        m_nNewWidthValue = m_nCurrentWidth;
        m_nNewHeightValue = m_nCurrentHeight;
        break;
    }
  }
  int64_t w = 0, h = 0;
  PixelSizes(&w, &h);
  m_nNewWidth = Clamp(w);
  m_nNewHeight = Clamp(h);
  // The flags are set afresh on each call and then narrowed, so a lock from an earlier way or
  // paper does not linger.
  m_bWidthEditable = m_bHeightEditable = m_bAspectEditable = true;
  if (m_nWay == kPaperSize) {
    if (m_nInch == 1) {
      m_strNewWidth = plat::Format("%.2f", m_nNewWidthValue / 2540.0);
      m_strNewHeight = plat::Format("%.2f", m_nNewHeightValue / 2540.0);
    } else {
      m_strNewWidth = Millimetres(m_nNewWidthValue);
      m_strNewHeight = Millimetres(m_nNewHeightValue);
    }
    if (m_nPaperId != kUserPaper) m_bWidthEditable = m_bHeightEditable = false;
  } else {
    m_strNewWidth = plat::Format("%d", m_nNewWidthValue);
    m_strNewHeight = plat::Format("%d", m_nNewHeightValue);
    if (m_nWay == kResolution) {
      // A resolution applies to both sides alike, so the aspect is fixed and its box locked. The
      // flag itself stays on when another way is chosen, until it is toggled.
      m_bFixAspect = 1;
      m_bAspectEditable = false;
    }
  }
}

uint32_t Sizes::ParseNewWidth(const std::string& text) { return Parse(text, true); }
uint32_t Sizes::ParseNewHeight(const std::string& text) { return Parse(text, false); }

// Returns 0 when the text is accepted, otherwise a code. An empty text gets a code of its own,
// which the handlers do not refuse, so a field can be cleared while typing. The value pair changes
// only when both sides and their pixel sizes fit an int.
uint32_t Sizes::Parse(const std::string& text, bool width) {
  if (text.empty()) return kNoValue;
  // For a text of blanks only the search finds nothing, and min turns that into the text's length.
  // The next test then refuses it.
  const size_t from = std::min(text.find_first_not_of(" \t"), text.size());
  const double number = LeadingNumber(text, from);
  // LeadingNumber also returns 0 when there is no number, so the first character decides: "0"
  // passes and "abc" does not. A point passes too, or typing ".5" would be refused at its first
  // character.
  if (number == 0 && !(from < text.size() && (text[from] == '0' || text[from] == '.'))) return kInvalid;
  // A negative size is no value to compute with.
  if (number < 0) return kInvalid;
  // The limit is in the unit of the typed number. Testing it here also keeps huge and infinite
  // values away from the integer casts below.
  if (number > m_nMaxInput) return kTooLarge;

  int64_t w = m_nNewWidthValue, h = m_nNewHeightValue;
  // The references let one body serve both fields: mine is the typed side, other the one that may
  // follow.
  int64_t& mine = width ? w : h;
  int64_t& other = width ? h : w;
  const int mineNow = width ? m_nCurrentWidth : m_nCurrentHeight;
  const int otherNow = width ? m_nCurrentHeight : m_nCurrentWidth;
  // With the aspect fixed the other side follows: rounded from a width, cut off from a height.
  auto follow = [&] {
    if (!m_bFixAspect || mineNow <= 0) return;
    // For an image of 1000 x 333, a width of 500 gives 166.5 + 0.5, so a height of 167. A height
    // of 167 gives 501.5, cut to a width of 501.
    other = static_cast<int64_t>(double(otherNow) * double(mine) / mineNow + (width ? 0.5 : 0.0));
  };
  switch (m_nWay) {
    case kPaperSize:
      // The sides of a listed paper come from the table, so the text is accepted but not taken.
      // This lets OnOK parse both fields in every way.
      if (m_nPaperId != kUserPaper) return 0;
      // Inches and millimetres are both stored as hundredths of a millimetre: 8.5 inches become
      // 21590.
      mine = static_cast<int64_t>(number * (m_nInch == 1 ? 2540 : 100));
      follow();
      break;
    case kResolution: w = h = static_cast<int64_t>(number); break;
    case kRatio:
      mine = static_cast<int64_t>(number);
      if (m_bFixAspect) other = mine;
      break;
    default:
      mine = static_cast<int64_t>(number);
      follow();
      break;
  }
  if (!FitsInt(w) || !FitsInt(h)) return kTooLarge;
  // PixelSizes reads the members, so the new pair has to be stored before its pixels can be
  // checked. The old pair is put back when they do not fit.
  const int oldWidth = m_nNewWidthValue, oldHeight = m_nNewHeightValue;
  m_nNewWidthValue = static_cast<int>(w);
  m_nNewHeightValue = static_cast<int>(h);
  int64_t pw = 0, ph = 0;
  PixelSizes(&pw, &ph);
  if (!FitsInt(pw) || !FitsInt(ph)) {
    m_nNewWidthValue = oldWidth;
    m_nNewHeightValue = oldHeight;
    return kTooLarge;
  }
  return 0;
}

void Sizes::ToggleFixAspect() {
  m_bFixAspect = m_bFixAspect ? 0 : 1;
  // Turning the aspect on makes the height follow the width, rounded as in Parse; turning it off
  // leaves both values alone. A listed paper is left out, since its sides are fixed.
  if (m_bFixAspect) {
    if ((m_nWay == kPixels || IsUserPaper()) && m_nCurrentWidth > 0)
      m_nNewHeightValue =
          Clamp(static_cast<int64_t>(double(m_nNewWidthValue) * m_nCurrentHeight / m_nCurrentWidth + 0.5));
    else if (m_nWay == kRatio)
      m_nNewHeightValue = m_nNewWidthValue;
  }
  UpdateSizes(false);
}

// ---- the dialog ----

namespace {

constexpr uint32_t kRead = ui::ES_READONLY;

ui::DialogTemplate ResizeTemplate() {
  ui::DialogTemplate t{kTemplate, "サイズ変更", 232, 170, {}};
  t.controls = {
      {kWayLabel, ControlKind::Static, "指定方法(&S):", RECT{7, 9, 64, 8}},
      {kWay, ControlKind::Combo, "", RECT{74, 7, 100, 60}, ui::CBS_DROPDOWNLIST},
      {kPaperLabel, ControlKind::Static, "用紙サイズ(&P):", RECT{7, 27, 64, 8}},
      {kPaper, ControlKind::Combo, "", RECT{74, 25, 100, 120}, ui::CBS_DROPDOWNLIST},
      {kSizeGroup, ControlKind::Group, "サイズ:", RECT{7, 44, 218, 84}},
      {kPixelsHeader, ControlKind::Static, "ピクセル", RECT{74, 56, 60, 8}},
      {kUnitHeader, ControlKind::Static, "", RECT{140, 56, 60, 8}},
      {kCurrentWidthLabel, ControlKind::Static, "現在の幅:", RECT{14, 70, 56, 8}},
      {kCurrentWidthPixels, ControlKind::Edit, "", RECT{74, 68, 60, 12}, kRead},
      {kCurrentWidthUnit, ControlKind::Edit, "", RECT{140, 68, 60, 12}, kRead},
      {kCurrentHeightLabel, ControlKind::Static, "現在の高さ:", RECT{14, 84, 56, 8}},
      {kCurrentHeightPixels, ControlKind::Edit, "", RECT{74, 82, 60, 12}, kRead},
      {kCurrentHeightUnit, ControlKind::Edit, "", RECT{140, 82, 60, 12}, kRead},
      {kNewWidthLabel, ControlKind::Static, "新しい幅(&W):", RECT{14, 98, 56, 8}},
      {kNewWidthPixels, ControlKind::Edit, "", RECT{74, 96, 60, 12}, ui::WS_DISABLED},
      {kNewWidth, ControlKind::Edit, "", RECT{140, 96, 60, 12}},
      {kNewHeightLabel, ControlKind::Static, "新しい高さ(&L):", RECT{14, 112, 56, 8}},
      {kNewHeightPixels, ControlKind::Edit, "", RECT{74, 110, 60, 12}, ui::WS_DISABLED},
      {kNewHeight, ControlKind::Edit, "", RECT{140, 110, 60, 12}},
      {kFixAspect, ControlKind::Check, "縦横比を固定(&A)", RECT{7, 133, 100, 10}},
      {kMethodLabel, ControlKind::Static, "サイズ変更の方式(&T):", RECT{110, 133, 60, 8}},
      {kMethod, ControlKind::Combo, "", RECT{172, 131, 53, 60}, ui::CBS_DROPDOWNLIST},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{116, 150, 50, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{175, 150, 50, 14}},
  };
  return t;
}

}  // namespace

CResizeDialog::CResizeDialog(ui::Window* parent) : ui::Dialog(ResizeTemplate(), parent) {}

bool CResizeDialog::OnInitDialog() {
  // Set around the base call too, as its filling of the controls must not reach the change
  // handlers.
  writing_ = true;
  ui::Dialog::OnInitDialog();
  writing_ = false;
  // The order matters from here on. The unit and size texts read m_nInch, FillWayList may correct
  // m_nWay, which the later steps use, and FillPaperList may correct m_nPaperId before Refresh
  // looks up the paper.
  m_nInch = GetFrameOptions().paperUnit;
  FillWayList();
  HideResizeMethod();
  ShowUnit();
  FillPaperList();
  ShowCurrentSize();
  Refresh(true, false, false);
  SelectItemText(kNewWidth);
  FocusItem(kNewWidth);
  return true;
}

void CResizeDialog::FillWayList() {
  writing_ = true;
  ResetItemContent(kWay);
  // The position in this array is the way's number, so the order must match the constants for the
  // ways.
  const uint32_t names[] = {290, 297, 298, 299};
  int selected = -1;
  for (int way = 0; way < 4; ++way) {
    AddItemString(kWay, Text(names[way]));
    SetItemData(kWay, way, way);
    if (way == m_nWay) selected = way;
  }
  // An unknown way falls back to the first one, in the member as well, so that list and arithmetic
  // agree.
  if (selected < 0) m_nWay = selected = 0;
  SetItemSel(kWay, selected);
  writing_ = false;
}

void CResizeDialog::HideResizeMethod() {
  for (uint32_t id : {kMethodLabel, kMethod}) {
    EnableItem(id, false);
    ShowItem(id, false);
  }
}

void CResizeDialog::FillPaperList() {
  writing_ = true;
  ResetItemContent(kPaper);
  // In the other ways the list is empty and disabled, but m_nPaperId stays, so the same paper is
  // selected again when the operator comes back.
  const bool paper = m_nWay == kPaperSize;
  EnableItem(kPaperLabel, paper);
  EnableItem(kPaper, paper);
  if (paper) {
    int selected = -1, row = 0;
    for (const Paper& p : Papers()) {
      AddItemString(kPaper, Text(p.name));
      SetItemData(kPaper, row, p.id);
      if (p.id == m_nPaperId) selected = row;
      ++row;
    }
    // Row 0 is selected together with kFirstPaper, so that id has to belong to the first row of
    // the table.
    if (selected < 0) {
      m_nPaperId = kFirstPaper;
      selected = 0;
    }
    SetItemSel(kPaper, selected);
  }
  writing_ = false;
}

// A field being typed in keeps its text, because rewriting it would disturb the entry: "2." as a
// paper width in millimetres would turn into "2.0" under the caret. Everything else is written
// from the members.
void CResizeDialog::Push(bool keepWidthText, bool keepHeightText) {
  writing_ = true;
  SetItemText(kUnitHeader, m_strUnit);
  SetItemText(kCurrentWidthPixels, plat::Format("%d", m_nCurrentWidth));
  SetItemText(kCurrentWidthUnit, m_strCurrentWidth);
  SetItemText(kCurrentHeightPixels, plat::Format("%d", m_nCurrentHeight));
  SetItemText(kCurrentHeightUnit, m_strCurrentHeight);
  SetItemText(kNewWidthPixels, plat::Format("%d", m_nNewWidth));
  SetItemText(kNewHeightPixels, plat::Format("%d", m_nNewHeight));
  if (!keepWidthText) SetItemText(kNewWidth, m_strNewWidth);
  if (!keepHeightText) SetItemText(kNewHeight, m_strNewHeight);
  CheckItem(kFixAspect, m_bFixAspect ? 1 : 0);
  EnableItem(kNewWidth, m_bWidthEditable);
  EnableItem(kNewHeight, m_bHeightEditable);
  EnableItem(kFixAspect, m_bAspectEditable);
  writing_ = false;
}

void CResizeDialog::Refresh(bool reset, bool keepWidthText, bool keepHeightText) {
  UpdateSizes(reset);
  Push(keepWidthText, keepHeightText);
}

// Parse has left the value pair at its last accepted state, and Push shows that state again in the
// other controls. Both input texts are kept, so the refused one can be corrected.
void CResizeDialog::Refuse(uint32_t field, uint32_t message) {
  SelectItemText(field);
  FocusItem(field);
  ui::MessageBox(Text(message), ui::MB_OK | ui::MB_ICONEXCLAMATION);
  Push(true, true);
}

void CResizeDialog::OnSelChangeWay() {
  const int row = GetItemSel(kWay);
  if (row < 0) return;
  const int way = static_cast<int>(GetItemData(kWay, row));
  const bool changed = way != m_nWay;
  m_nWay = way;
  // Only a real change of way resets the values; choosing the same one again keeps what was typed.
  // The paper list is filled before Refresh because it may replace m_nPaperId.
  if (changed) {
    ShowUnit();
    FillPaperList();
    ShowCurrentSize();
  }
  Refresh(changed, false, false);
}

void CResizeDialog::OnSelChangePaper() {
  const int row = GetItemSel(kPaper);
  if (row < 0) return;
  const int id = static_cast<int>(GetItemData(kPaper, row));
  const bool changed = id != m_nPaperId;
  m_nPaperId = id;
  Refresh(changed, false, false);
}

void CResizeDialog::OnChangeNewWidth() {
  const uint32_t r = ParseNewWidth(GetItemText(kNewWidth));
  // An empty field is not refused here: the last accepted value stays in force. Only the other
  // field is rewritten, as it may have followed the aspect.
  if (r == kInvalid || r == kTooLarge) return Refuse(kNewWidth, r);
  Refresh(false, true, false);
}

void CResizeDialog::OnChangeNewHeight() {
  const uint32_t r = ParseNewHeight(GetItemText(kNewHeight));
  if (r == kInvalid || r == kTooLarge) return Refuse(kNewHeight, r);
  Refresh(false, false, true);
}

void CResizeDialog::OnFixAspect() {
  // ToggleFixAspect has already run UpdateSizes, so only the controls are left to write.
  ToggleFixAspect();
  Push(false, false);
}

void CResizeDialog::OnOK() {
  // The texts are parsed once more, because a refused entry may still stand in its field.
  uint32_t r = ParseNewWidth(GetItemText(kNewWidth));
  if (r == kInvalid || r == kTooLarge) return Refuse(kNewWidth, r);
  r = ParseNewHeight(GetItemText(kNewHeight));
  if (r == kInvalid || r == kTooLarge) return Refuse(kNewHeight, r);
  Refresh(false, true, true);
  // The lower limit is checked only at OK, since a number being typed passes through small values:
  // "1" on the way to "1000". The dialog stays open.
  if (m_nNewWidth < kSmallestSide || m_nNewHeight < kSmallestSide) {
    ui::MessageBox(Text(kTooSmall), ui::MB_OK);
    return;
  }
  // The user paper size is remembered only when the dialog is accepted; UpdateSizes offers it when
  // that paper is next selected.
  if (IsUserPaper()) {
    m_nUserPaperWidth = m_nNewWidthValue;
    m_nUserPaperHeight = m_nNewHeightValue;
  }
  EndDialog(ui::IDOK);
}

bool CResizeDialog::OnCommand(uint32_t id, uint32_t code) {
  // Notifications caused by the dialog's own writing end here. Otherwise Push would set off the
  // change handlers, which call Push again.
  if (writing_) return true;
  if (id == kWay && code == ui::CBN_SELCHANGE) return OnSelChangeWay(), true;
  if (id == kPaper && code == ui::CBN_SELCHANGE) return OnSelChangePaper(), true;
  if (id == kNewWidth && code == ui::EN_CHANGE) return OnChangeNewWidth(), true;
  if (id == kNewHeight && code == ui::EN_CHANGE) return OnChangeNewHeight(), true;
  if (id == kFixAspect && code == ui::BN_CLICKED) return OnFixAspect(), true;
  if (id == kMethod && code == ui::CBN_SELCHANGE) {
    if (const int row = GetItemSel(kMethod); row >= 0) m_nResizeMethod = static_cast<int>(GetItemData(kMethod, row));
    return true;
  }
  return ui::Dialog::OnCommand(id, code);
}

bool CResizeDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, controlId == ui::IDOK ? kOkHelp : controlId == ui::IDCANCEL ? kCancelHelp : controlId);
  return true;
}

}  // namespace kelda
