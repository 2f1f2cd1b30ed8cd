/*
 * Builds the density correction window for three or six channels and moves a scanner's level, gain
 * and brightness values between the device, m_values and the edits. OnCurrent reads and shows
 * them, OnCommand copies each readable keystroke into m_values and enables the set button, and
 * OnOK validates the fields and stores them. The mouse side is a small state machine: OnCommand or
 * OnRange sets a prompt step, and OnPickPoint acts on the step in force to measure a point, a
 * rectangle or a position. Measuring works on a copied part of the current page, so the page
 * itself is not changed.
 */
#include "maintenance/AdjustDensity1000Dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "maintenance/AdjustStore.h"
#include "maintenance/AdjustStrings.h"
#include "platform/ui/Prompter.h"

namespace maint {
namespace {

// Each value base starts a block of five consecutive ids per channel. Here levels run from 10718
// to 10732 and gains start right after at 10733, so a further slot or channel would run into the
// next block.
constexpr CAdjustDensity1000Dialog::Ids kIds3{10701, 10718, 10733, 10748, 10764, 10768, 10770, 10772,
                                              10773, 10774, 10775, 10776, 10777, 10778, 10779};
constexpr CAdjustDensity1000Dialog::Ids kIds6{13600, 13601, 13631, 13661, 13677, 13681, 13683, 13685,
                                              13686, 13687, 13688, 13689, 13690, 13691, 13692};
constexpr uint32_t kColumnLabels = 10709;  // nine statics of the three-channel template

// Lays the columns out channel by channel, level then gain then brightness, with one row per
// sensor slot. Brightness exists for channels 0 to 2 only, so three channels give 9 columns and
// six give 3 * 3 + 3 * 2 = 15.
ui::DialogTemplate MakeTemplate(const CAdjustDensity1000Dialog::Ids& ids, int channels) {
  using K = ui::ControlKind;
  ui::DialogTemplate t{ids.idd, "濃度補正", channels == 6 ? 520 : 420, 190, {}};
  auto add = [&](uint32_t id, K kind, std::string text, RECT r) { t.controls.push_back({id, kind, std::move(text), r}); };
  const char* colour[3] = {"(赤)", "(緑)", "(青)"};
  int col = 0;
  for (int c = 0; c < channels; ++c) {
    for (int kind = 0; kind < 3; ++kind) {
      if (kind == 2 && c >= 3) continue;
      const uint32_t base = kind == 0 ? ids.level : kind == 1 ? ids.gain : ids.brightness;
      // The column counter advances only for columns really made, so the skipped brightness of
      // channels 3 to 5 leaves no gap.
      const int x = 44 + 40 * col++;
      std::string label;
      if (channels == 3) {
        label = std::string(kind == 0 ? "レベル" : kind == 1 ? "ゲイン" : "輝度") + colour[c];
        // The label ids are grouped by kind although the columns are ordered by channel: the gain
        // of channel 1 gets 10709 + 1 * 3 + 1 = 10713. OnInitDialog relies on this grouping when
        // it replaces the texts.
        add(kColumnLabels + static_cast<uint32_t>(kind * 3 + c), K::Static, label, {x, 6, 38, 8});
      } else {
        label = kind == 2 ? colour[c] : "CH" + std::to_string(c);
        add(0, K::Static, label, {x, 6, 38, 8});
      }
      for (int s = 0; s < kDensitySlots; ++s)
        add(base + static_cast<uint32_t>(5 * c + s), K::Edit, "", {x, 18 + 16 * s, 36, 12});
    }
  }
  for (int s = 0; s < kDensitySlots; ++s)
    add(0, K::Static, "センサ " + std::to_string(s + 1) + ":", {6, 20 + 16 * s, 36, 8});
  const int y = 104;
  add(0, K::Static, "濃度値:", {6, y + 2, 36, 8});
  for (int i = 0; i < 3; ++i) add(ids.densityR + static_cast<uint32_t>(i), K::Edit, "", {44 + 40 * i, y, 36, 12});
  add(0, K::Static, "位置:", {6, y + 20, 36, 8});
  add(ids.position, K::Edit, "", {44, y + 18, 36, 12});
  add(0, K::Static, "センサ:", {84, y + 20, 30, 8});
  add(ids.sensor, K::Edit, "", {116, y + 18, 30, 12});
  add(0, K::Static, "画素:", {150, y + 20, 30, 8});
  add(ids.pixel, K::Edit, "", {182, y + 18, 40, 12});
  add(ids.grayscale, K::Check, "グレースケール(&G)", {6, y + 38, 80, 10});
  add(ids.badPixel, K::Push, "不良画素を指定(&B)", {230, y + 18, 70, 14});
  const int bx = t.cx - 64;
  add(ui::IDOK, K::DefPush, "設定", {bx, 18, 58, 14});
  add(ui::IDCANCEL, K::Push, "閉じる", {bx, 34, 58, 14});
  add(ids.current, K::Push, "現在値(&U)", {bx, 50, 58, 14});
  add(ids.shading, K::Push, "シェーディング(&A)...", {bx, 66, 58, 14});
  add(ids.scan, K::Push, "スキャン(&S)...", {bx, 82, 58, 14});
  add(ids.range, K::Push, "範囲指定(&R)", {bx, 98, 58, 14});
  add(ids.clear, K::Push, "クリア(&L)", {bx, 114, 58, 14});
  return t;
}

}  // namespace

const CAdjustDensity1000Dialog::Ids& CAdjustDensity1000Dialog::IdsFor(int channelCount) {
  return channelCount >= 6 ? kIds6 : kIds3;
}

// Both templates are built on the first call and live until the program ends, so the returned
// reference stays valid for the base class.
const ui::DialogTemplate& CAdjustDensity1000Dialog::Template(int channelCount) {
  static const ui::DialogTemplate t3 = MakeTemplate(kIds3, 3);
  static const ui::DialogTemplate t6 = MakeTemplate(kIds6, 6);
  return channelCount >= 6 ? t6 : t3;
}

CAdjustDensity1000Dialog::CAdjustDensity1000Dialog(int channelCount, ui::Window* pParent,
                                                   const AdjustExports& exports, const AdjustProgramForm& form)
    : CAdjustDialog(Template(channelCount), pParent, exports, form), ids_(IdsFor(channelCount)) {
  m_nChannelCount = channelCount == 6 ? 6 : 3;
}

bool CAdjustDensity1000Dialog::OnInitDialog() {
  // The model code has to be set before the window opens, because the value ranges and chart size
  // are taken from it here. The chart width is needed again below for the column bitmap.
  DensityFormOf(m_nModelCode, &m_form);
  if (m_nChannelCount != 3 && m_nChannelCount != 6) m_nChannelCount = 3;
  m_nChartWidth = m_form.chartWidth;
  m_nChartLength = m_form.chartLength;
  CAdjustDialog::OnInitDialog();

  const int m = m_nModelCode;
  // Works on one cell's edits by slot and channel. The test on c keeps a brightness id from being
  // formed for a channel that has none.
  auto disable = [&](int s, int c, bool withBrightness) {
    EnableItem(ids_.level + static_cast<uint32_t>(5 * c + s), false);
    EnableItem(ids_.gain + static_cast<uint32_t>(5 * c + s), false);
    if (withBrightness && c < 3) EnableItem(ids_.brightness + static_cast<uint32_t>(5 * c + s), false);
  };
  // Models 18 to 58 lose the level and gain of channel 2 in each slot but keep its brightness.
  // Three-sensor models also lose the two outer slots, 0 and 4, with their brightness.
  if (m >= 18 && m <= 58) {
    for (int s = 0; s < kDensitySlots; ++s) disable(s, 2, false);
    if (IsThreeSensorModel(m))
      for (int s : {0, 4})
        for (int c = 0; c < 3; ++c) disable(s, c, true);
  }
  // Only the three-channel template gives its column labels ids; the six-channel one adds them
  // with id 0, so they cannot be addressed. Labels 2 and 5 belong to channel 2 and go blank for
  // the models whose channel 2 edits were disabled above.
  if (ids_.idd == kIds3.idd) {
    static constexpr uint32_t kLabels[6] = {961, 962, 963, 964, 965, 966};
    // 10709..10711 label the levels of the three channels, 10712..10714 their gains.
    for (int i = 0; i < 6; ++i) {
      const bool ch2 = i == 2 || i == 5;
      SetItemText(kColumnLabels + static_cast<uint32_t>(i), ch2 && m >= 18 && m <= 58 ? std::string() : Form().text(kLabels[i]));
    }
  }
  EnableItem(ids_.position, false);
  EnableItem(ids_.badPixel, false);
  EnableItem(ids_.shading, false);

  OnCurrent();
  {
    // Reads the sensor offsets that OnPositionChanged needs. A failure is reported but does not
    // stop the window from opening; the offsets then keep their initial zeros.
    ScannerScope scanner(*this);
    if (scanner.IsOpen()) {
      uint8_t record[kSensorControlBytes] = {};
      if (Exports().AdjustGetSensorControl(record, kSensorControlBytes) == 0) {
        m_offsets = SensorOffsets(record);
      } else {
        scanner.Close();
        ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
      }
    }
  }
  // One bit per chart column, rounded up to whole bytes: 25760 columns take 3220 bytes, 25761
  // would take 3221. Alloc also drops marks left from before.
  if (m_pView && m_pView->DataBuffer()) m_pView->DataBuffer()->Alloc((m_nChartWidth + 7) / 8);
  return true;
}

void CAdjustDensity1000Dialog::ShowValues() {
  for (int c = 0; c < Channels(); ++c)
    for (int s = 0; s < kDensitySlots; ++s) {
      // Two index schemes meet here: control ids count 5 * channel + slot, while the arrays are
      // addressed through DensityValues::Index. Keep the two apart, as the same pairing recurs in
      // DoDataExchange and OnCommand.
      const int k = DensityValues::Index(s, c);
      const uint32_t at = static_cast<uint32_t>(5 * c + s);
      SetItemText(ids_.level + at, std::to_string(m_values.level[k]));
      SetItemText(ids_.gain + at, std::to_string(m_values.gain[k]));
      if (c < 3) SetItemText(ids_.brightness + at, std::to_string(m_values.brightness[k]));
    }
}

// The set button goes off first, since values just read need no storing. If the scanner cannot be
// opened or read, m_values and the edits keep what they had.
void CAdjustDensity1000Dialog::OnCurrent() {
  SetPrompt(0);
  EnableItem(ui::IDOK, false);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  std::vector<uint8_t> buf(static_cast<size_t>(DensityWireBytes(Channels())));
  // The length travels as a 16-bit number, so the packed size must stay within 32767 bytes.
  if (Exports().AdjustGetDensityLevel(buf.data(), static_cast<int16_t>(buf.size())) != 0) {
    scanner.Close();
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return;
  }
  UnpackDensity(buf.data(), static_cast<int>(buf.size()), Channels(), &m_values);
  // Masking comes before ShowValues so that the edits show the masked values and a later OnOK
  // starts from them.
  MaskUnusedDensity(m_nModelCode, &m_values);
  ShowValues();
}

void CAdjustDensity1000Dialog::DoDataExchange(ui::DataExchange& dx) {
  CAdjustDialog::DoDataExchange(dx);
  for (int c = 0; c < Channels(); ++c)
    for (int s = 0; s < kDensitySlots; ++s) {
      const int k = DensityValues::Index(s, c);
      const uint32_t at = static_cast<uint32_t>(5 * c + s);
      dx.Text(ids_.level + at, m_values.level[k]);
      // The range check follows the transfer of the same field, because it tests the number that
      // the transfer has just put into m_values. The limits are those of the model, set in
      // OnInitDialog.
      dx.Range(ids_.level + at, m_values.level[k], m_form.levelMin, m_form.levelMax);
      dx.Text(ids_.gain + at, m_values.gain[k]);
      dx.Range(ids_.gain + at, m_values.gain[k], m_form.gainMin, m_form.gainMax);
      if (c < 3) {
        dx.Text(ids_.brightness + at, m_values.brightness[k]);
        dx.Range(ids_.brightness + at, m_values.brightness[k], m_form.brightnessMin, m_form.brightnessMax);
      }
    }
}

// Does not call the base class, so the window stays open after storing. The set button is switched
// off before the transfer and stays off after success or failure until a cell is edited again.
void CAdjustDensity1000Dialog::OnOK() {
  SetPrompt(0);
  if (!UpdateData(true)) return;
  EnableItem(ui::IDOK, false);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  const std::vector<uint8_t> wire = PackDensity(m_values, Channels());
  const int32_t result = StoreUnderCaution(
      *this, [&] { return Exports().AdjustSetDensityLevel(wire.data(), static_cast<int16_t>(wire.size())); });
  // The scanner is released before the message box, which would otherwise hold it for as long as
  // the user leaves the box open.
  scanner.Close();
  ShowMessage(result == 0 ? kIdsAdjustValueSet : kIdsScannerError, ui::MB_ICONEXCLAMATION);
}

bool CAdjustDensity1000Dialog::OnCommand(uint32_t id, uint32_t code) {
  const uint32_t cells = static_cast<uint32_t>(5 * Channels());
  // Tests a half-open block of ids. Levels and gains span 15 or 30 ids depending on the channel
  // count, brightness 15 in both templates.
  auto column = [&](uint32_t base, uint32_t count) { return id >= base && id < base + count; };
  const bool value = column(ids_.level, cells) || column(ids_.gain, cells) || column(ids_.brightness, 15);
  if (code == ui::EN_SETFOCUS) {
    if (value) {
      SetPrompt(0);
      return true;
    }
    if (column(ids_.densityR, 3)) {
      kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
      if (doc && doc->GetPageCount() > 0) SetPrompt(129);
      return true;
    }
    if (id == ids_.position) {
      SetPrompt(133);
      return true;
    }
  }
  if (code == ui::EN_CHANGE) {
    if (value) {
      int v = 0;
      // The quiet mode keeps an edit that is empty for a moment from raising a message, and the
      // limits 0, 0 switch the range check off while typing. The ranges are enforced later, by
      // UpdateData in OnOK.
      if (GetDlgItemInteger(id, &v, TRUE, 0, 0)) {
        uint32_t base = ids_.brightness;
        std::array<int, kDensityCells>* a = &m_values.brightness;
        if (column(ids_.level, cells)) base = ids_.level, a = &m_values.level;
        if (column(ids_.gain, cells)) base = ids_.gain, a = &m_values.gain;
        // Turns the id back into slot and channel. In the three-channel template id 10740 lies in
        // the gain block, so rel is 10740 - 10733 = 7, which gives slot 7 % 5 = 2 and channel 7 /
        // 5 = 1.
        const int rel = static_cast<int>(id - base);
        (*a)[static_cast<size_t>(DensityValues::Index(rel % 5, rel / 5))] = v;
        EnableItem(ui::IDOK, true);
      }
      return true;
    }
    if (id == ids_.position) {
      OnPositionChanged();
      return true;
    }
  }
  if (code == ui::BN_CLICKED) {
    if (id == ids_.current) return OnCurrent(), true;
    if (id == ids_.scan) return OnScan(), true;
    if (id == ids_.range) return OnRange(), true;
    if (id == ids_.clear) return OnClear(), true;
    if (id == ids_.shading || id == ids_.badPixel) return true;
    if (id == ids_.grayscale) {
      m_bGrayscale = !m_bGrayscale;
      SetPrompt(0);
      return true;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustDensity1000Dialog::OnPositionChanged() {
  int p = 0;
  if (!GetDlgItemInteger(ids_.position, &p, TRUE, 0, 0)) return;
  const SensorPixel sp = LookupSensorPixel(p, m_offsets);
  SetItemText(ids_.sensor, std::to_string(sp.sensor));
  SetItemText(ids_.pixel, std::to_string(sp.pixel));
}

void CAdjustDensity1000Dialog::OnScan() {
  SetPrompt(0);
  if (!m_pView) return;
  AdjustScanPresets p;
  m_pView->GetScanPresets(&p);
  const int m = m_nModelCode;
  p.imageType = m_bGrayscale ? 2 : 5;
  // The three-sensor test comes first, and the later model ranges leave gaps, for example at 50.
  // Models that match no branch take the last width.
  if (IsThreeSensorModel(m))
    p.width = 635.0;
  else if (m >= 20 && m <= 23)
    p.width = 1016.0;
  else if ((m >= 24 && m <= 36) || m == 48 || m == 49 || (m >= 51 && m <= 56))
    p.width = 1066.8;
  else
    p.width = 932.2;
  p.length = m_bGrayscale ? 120 : 200;
  p.resolution = m == 63 ? 1200 : 600;
  p.levels[0] = p.levels[1] = p.levels[2] = 0;
  p.option = 0;
  p.pixelMark = 0;
  // Switch 2 is left as the view had it, both here and in the reset after the command.
  p.switches[0] = p.switches[1] = p.switches[3] = 1;
  m_pView->SetScanPresets(p);
  RequestScanSettings();
  // The command runs the view's own code, which may detach the view from this window, so the
  // pointer is tested again. The presets are then read afresh to keep changes made meanwhile, and
  // only the width and the three switches are reset.
  if (!m_pView) return;
  m_pView->GetScanPresets(&p);
  p.width = 0;
  p.switches[0] = p.switches[1] = p.switches[3] = 0;
  m_pView->SetScanPresets(p);
}

void CAdjustDensity1000Dialog::OnRange() {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (doc && doc->GetPageCount() > 0) SetPrompt(130);
}

void CAdjustDensity1000Dialog::OnClear() {
  if (m_pView && m_pView->DataBuffer()) m_pView->DataBuffer()->Clear();
  EnableItem(ids_.clear, false);
  if (m_pView) {
    m_pView->TrackImagePoint(-1, -1);
    m_pView->RepaintView();
  }
}

void CAdjustDensity1000Dialog::ShowDensity(const ColourMean& m) {
  m_density = m;
  SetItemText(ids_.densityR, std::to_string(m.r));
  SetItemText(ids_.densityR + 1, std::to_string(m.g));
  SetItemText(ids_.densityR + 2, std::to_string(m.b));
}

namespace {

// A rectangle of the current page fetched into memory, as the means read it.
struct Fetched {
  std::vector<BYTE> bits;
  std::vector<uint8_t> palette;
  // Its palette pointer and row function point into the two vectors above, so it is usable only
  // while this object lives and the vectors are not resized.
  ChartImage img;
};

// The clipped rectangle of a measurable page; false when nothing of it remains or the depth is
// neither 8 nor 24 bits.
bool Fetch(img::CDib& dib, RECT r, Fetched* f) {
  const int bpp = dib.GetBitCount();
  if (bpp != 8 && bpp != 24) return false;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, dib.GetWidth());
  r.bottom = std::min<LONG>(r.bottom, dib.GetHeight());
  if (r.left >= r.right || r.top >= r.bottom) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The stride comes from the bitmap itself, so the buffer matches the row padding that GetRect
  // writes.
  const size_t stride = static_cast<size_t>(dib.LineStrideFor(w));
  f->bits.assign(stride * static_cast<size_t>(h), 0);
  if (!dib.GetRect(r, f->bits.data(), nullptr)) return false;
  if (bpp == 8) {
    std::vector<RGBQUAD> pal(256);
    dib.GetPalette(pal.data());
    // Four bytes per entry in the order blue, green, red and a zero. The pointer is taken after
    // the resize, which may move the storage.
    f->palette.resize(1024);
    for (int i = 0; i < 256; ++i) {
      f->palette[4 * i] = pal[i].rgbBlue;
      f->palette[4 * i + 1] = pal[i].rgbGreen;
      f->palette[4 * i + 2] = pal[i].rgbRed;
    }
    f->img.palette = f->palette.data();
  }
  f->img.width = w;
  f->img.height = h;
  f->img.bitCount = bpp;
  // The buffer holds its rows bottom-up.
  BYTE* base = f->bits.data();
  // Row 0 is the top row for the readers: with h = 64 it maps to buffer row 63. The base pointer
  // is captured by value.
  f->img.row = [base, stride, h](int y) { return base + stride * static_cast<size_t>(h - 1 - y); };
  return true;
}

// The result still belongs to the page. It is null without a view, a document or a page, and
// callers leave quietly then.
img::CDib* CurrentDib(IAdjustViewPort* view) {
  kelda::CQUILLARNDoc* doc = view ? view->AdjustDocument() : nullptr;
  if (!doc || doc->GetPageCount() <= 0) return nullptr;
  return doc->GetPage(doc->GetCurrentPage()).m_pDib.get();
}

}  // namespace

void CAdjustDensity1000Dialog::MeasurePoint(int x, int y) {
  img::CDib* dib = CurrentDib(m_pView);
  if (!dib) return;
  const int bpp = dib->GetBitCount();
  Fetched f;
  ColourMean m;
  // The whole 64 by 64 block must lie on the page. Fetch would clip it instead: for x = 20 the
  // block would be 52 columns wide with the picked point in column 20, while BlockMean is asked
  // for column 32.
  const bool inside = (bpp == 8 || bpp == 24) && x - 32 >= 0 && x + 32 <= dib->GetWidth() && y - 32 >= 0 &&
                      y + 32 <= dib->GetHeight();
  if (!inside || !Fetch(*dib, RECT{x - 32, y - 32, x + 32, y + 32}, &f) || !BlockMean(f.img, 32, 32, &m)) {
    m_pView->TrackImagePoint(-1, -1);
    ShowMessage(kIdsNoDensityValue, ui::MB_ICONEXCLAMATION);
    m_pView->RepaintView();
    return;
  }
  ShowDensity(m);
}

void CAdjustDensity1000Dialog::MeasureRect(int x, int y) {
  img::CDib* dib = CurrentDib(m_pView);
  if (!dib) return;
  // The corners may come in either order: (100, 80) and (40, 120) give columns 40 to 99 and rows
  // 80 to 119. Two picks in the same column or row give an empty rectangle, which Fetch refuses;
  // step 131 and the first corner then stay, so the next pick is tried as the second corner again.
  RECT r{std::min(m_nFirstX, x), std::min(m_nFirstY, y), std::max(m_nFirstX, x), std::max(m_nFirstY, y)};
  Fetched f;
  ColourMean m;
  if (!Fetch(*dib, r, &f) || !RectMean(f.img, 0, 0, f.img.width, f.img.height, &m)) {
    m_pView->TrackImagePoint(-1, -1);
    return;
  }
  ShowDensity(m);
  SetPrompt(130);
}

// Step 129 stays in force after a measurement, so points can be picked one after another.
// Rectangles alternate between 130 for the first corner and 131 for the second, and 133 uses only
// the column.
void CAdjustDensity1000Dialog::OnPickPoint(int x, int y) {
  switch (m_nPromptStep) {
    case 129: MeasurePoint(x, y); break;
    case 130:
      m_nFirstX = x;
      m_nFirstY = y;
      SetPrompt(131);
      break;
    case 131: MeasureRect(x, y); break;
    case 133: SetItemText(ids_.position, std::to_string(x)); break;
    default: break;
  }
}

}  // namespace maint
