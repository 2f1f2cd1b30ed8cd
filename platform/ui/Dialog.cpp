/*
 * Builds Qt widgets from dialog templates and lets code work with them in the Win32 manner, by
 * control id and notification code. Build records each widget in items_ in template order and
 * connects its signals to OnCommand or the scroll handlers; the accessors then find a control by
 * id and act according to its Qt class. While the shared flag quiet_ is set, those connections
 * report nothing, which keeps a program's own changes from looking like the user's. DoModal runs a
 * nested loop that EndDialog stops, while Create and CreateChild return at once. UpdateData moves
 * values between controls and variables through a DataExchange, and a Pane is a child dialog in a
 * dock that passes unhandled commands to its frame.
 */
#include "platform/ui/Dialog.h"

#include <QValidator>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/StringTable.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowHost.h"

namespace ui {
namespace {

// When set, it replaces the measured font in every later conversion of dialog units.
std::optional<BaseUnits> fixedUnits;
// DoModal calls it with the dialog once that dialog's loop is running.
ModalHook modalHook;

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Focus as the dialogs see it: the control that last took it, by id.
void TrackFocus();

// Strips blanks and tabs only, so a line break stays and makes the number parsers refuse the text.
// Nothing but blanks gives an empty string; " 12 " has b = 1 and e = 2 and gives "12".
std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The whole trimmed text must be one number in the range of T: "12a", an empty text and an
// overflowing value all give nullopt. For an unsigned T std::from_chars takes no minus sign, so
// "-1" is refused rather than wrapped round.
template <typename T>
std::optional<T> ParseInteger(const std::string& text) {
  std::string t = Trimmed(text);
  // std::from_chars does not accept a leading plus, so "+5" is cut to "5" first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  T value{};
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Like ParseInteger it wants the whole text used up. The test for a finite value turns away "inf",
// "nan" and a number too large for a double, such as "1e999", which strtod returns as infinity.
std::optional<double> ParseDouble(const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// %g gives six significant digits and drops trailing zeros: 0.5 becomes "0.5" and 1234567 becomes
// "1.23457e+06".
std::string FormatDouble(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Paints the rows of an owner-drawn list through the dialog, into a bitmap of the row's size.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  // The parent is the list or combo that uses the delegate, so Qt deletes the two together.
  OwnerDrawDelegate(Dialog* dlg, uint32_t id, QObject* parent) : QStyledItemDelegate(parent), dlg_(dlg), id_(id) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A row of no width or height still gets a bitmap of one pixel.
    const int w = std::max(1, option.rect.width()), h = std::max(1, option.rect.height());
    plat::UniqueBitmap bm(plat::CreateBitmap(w, h, 1, 32, nullptr));
    plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
    if (!bm || !dc) return;
    {
      // The block ends the life of select before the pixels are read and before dc and bm are
      // destroyed.
      plat::CSelectBitmap select(dc.get(), bm.get());
      alignas(4) const RECT rect{0, 0, w, h};
      // The dialog draws in the row's own coordinates, from 0,0, wherever the row stands in the
      // list.
      dlg_->OnDrawItem(id_, index.row(), dc.get(), rect, option.state & QStyle::State_Selected);
    }
    // QImage only wraps the bitmap's memory here, so bm has to live until drawImage has copied it.
    const QImage image(bm->Row(0), w, h, static_cast<qsizetype>(bm->Stride()), QImage::Format_RGB32);
    painter->drawImage(option.rect.topLeft(), image);
  }
  // The width is the view's own; the height is what the dialog answers in OnMeasureItem for the
  // whole control, not for a single row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(std::max(1, option.rect.width()), std::max(1, dlg_->OnMeasureItem(id_)));
  }

 private:
  Dialog* dlg_;
  uint32_t id_;
};

// A placeholder frame with a backing store of its size: code draws into the bitmap at any moment
// (the frame's own coordinates) and the control copies it to the screen under its border.
class SurfaceFrame : public QFrame {
 public:
  explicit SurfaceFrame(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::Box); }
  // Drawing through it repaints the control when the loop next runs.
  plat::HDC DC() {
    // Qt holds back the resize event of a hidden widget until it is shown, so the store is fitted
    // here too and code can draw before the dialog appears. The context is null if no store could
    // ever be made.
    Fit();
    update();
    return dc_.get();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    Fit();
  }
  void paintEvent(QPaintEvent* e) override {
    if (store_) {
      const plat::CBitmap& bm = *store_;
      const QImage image(bm.Row(0), bm.Width(), bm.Height(), static_cast<qsizetype>(bm.Stride()), QImage::Format_RGB32);
      QPainter painter(this);
      painter.drawImage(0, 0, image);
    }
    // The frame is painted last, so its border covers the outermost pixels of the drawing.
    QFrame::paintEvent(e);
  }

 private:
  // A store of the control's size, in the window colour until something is drawn; a new size
  // starts a new store.
  void Fit() {
    const int w = std::max(1, width()), h = std::max(1, height());
    // An unchanged size keeps the store, and with it what has been drawn so far.
    if (store_ && store_->Width() == w && store_->Height() == h) return;
    plat::UniqueBitmap bm(plat::CreateBitmap(w, h, 1, 32, nullptr));
    // The new bitmap is made before anything is replaced, so on failure the old store and its
    // drawing stay in use.
    if (!bm) return;
    if (!dc_) dc_.reset(plat::CreateCompatibleDC(nullptr));
    if (!dc_) return;
    // Selecting the new bitmap first releases the old one from the context; only then does the
    // assignment to store_ let the old one go.
    plat::SelectObject(dc_.get(), bm.get());
    store_ = std::move(bm);
    const QColor c = palette().color(QPalette::Window);
    const RECT all{0, 0, w, h};
    plat::FillRect(dc_.get(), &all, RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue())));
  }

  // The context goes first, so that the bitmap is no longer selected when it is deleted.
  plat::UniqueBitmap store_;
  // Members are destroyed in reverse order of declaration, so this has to stay below store_.
  plat::UniqueDC dc_;
};

// Reports a control's tool tip showing and going.
class ToolTipFilter : public QObject {
 public:
  ToolTipFilter(Dialog* dlg, uint32_t id, QObject* parent) : QObject(parent), dlg_(dlg), id_(id) {}
  // Going is reported once, and only after a showing, since Leave and Hide also come when no tip
  // was up. The result is false throughout, so Qt still handles the event and shows the tip
  // itself. These reports go straight to OnCommand and are not held back by quiet_.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      shown_ = true;
      dlg_->OnCommand(id_, TTN_SHOW);
    } else if (shown_ && (e->type() == QEvent::Leave || e->type() == QEvent::Hide)) {
      shown_ = false;
      dlg_->OnCommand(id_, TTN_POP);
    }
    return false;
  }

 private:
  Dialog* dlg_;
  uint32_t id_;
  bool shown_ = false;
};

}  // namespace

// The horizontal unit is the average width of the 52 letters, rounded to the nearest pixel: 364
// pixels / 26 = 14, and (14 + 1) / 2 = 7. Both units are at least 1, so that no control shrinks to
// nothing through a zero unit.
BaseUnits DialogBaseUnits() {
  if (fixedUnits) return *fixedUnits;
  const QFontMetrics fm(QApplication::font());
  const int avg = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  return BaseUnits{std::max(avg, 1), std::max(fm.height(), 1)};
}
// An empty value goes back to measuring the application font. Dialogs already built keep their
// pixels.
void SetDialogBaseUnits(std::optional<BaseUnits> units) { fixedUnits = units; }

// On the way in, right and bottom hold a width and a height; on the way out they are edges. With
// units of 7 by 16, {4, 8, 50, 14} becomes x = 7, y = 16, right = 7 + 350 / 4 = 94 and bottom = 16
// + 28 = 44. Position and size are each cut to whole pixels by themselves.
RECT DialogUnitsToPixels(const RECT& u) {
  const BaseUnits b = DialogBaseUnits();
  const int x = u.left * b.x / 4, y = u.top * b.y / 8;
  return RECT{x, y, x + u.right * b.x / 4, y + u.bottom * b.y / 8};
}

// An empty function removes the hook.
void SetModalHook(ModalHook hook) { modalHook = std::move(hook); }

std::string FrameworkText(uint32_t id) {
  const std::string_view own = plat::LoadText(id);
  // A text in the program's own string table wins over the built-in ones below, and an id known to
  // neither gives an empty string. The %1 and %2 are filled in by FormatPositional.
  if (!own.empty()) return std::string(own);
  switch (id) {
    case 61712: return "整数を入力してください。";
    case 61713: return "数値を入力してください。";
    case 61714: return "%1 から %2 までの整数を入力してください。";
    case 61715: return "%1 から %2 までの数値を入力してください。";
    case 61716: return "%1 文字以内で入力してください。";
    default: return {};
  }
}

// Replaces %1 to %9 by the arguments, counted from one. A placeholder without an argument
// vanishes, any other % is copied as it is, and inserted text is not searched again. Just one
// digit is read, so "%10" is the first argument followed by a 0.
std::string FormatPositional(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) out += args[n];
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Counts the length a text has when each ASCII character takes one byte and any other character
// two. UTF-8 continuation bytes add nothing, so "A原", four bytes in UTF-8, counts 1 + 2 = 3.
int MbcsLength(std::string_view s) {
  int n = 0;
  for (unsigned char c : s) {
    if (c < 0x80) n += 1;
    else if ((c & 0xC0) != 0x80) n += 2;  // a lead byte: one character of two bytes
  }
  return n;
}

// Dialog

Dialog::Dialog(const DialogTemplate& tpl, Window* owner) : tpl_(tpl), owner_(owner) {
  SetDlgCtrlID(tpl.id);
  // The application's focus signal is connected by the first dialog made while a QApplication
  // exists; later calls find it connected.
  TrackFocus();
}

Dialog::~Dialog() {
  if (loop_) loop_->quit();
  DestroyWindow();
}

// Built at the first call and chained to the base class's map. Enter, Escape and the close box
// reach OnOK and OnCancel through it too, because they are sent as ordinary commands.
const CommandMap& Dialog::Commands() const {
  static const CommandMap map(CommandTarget::Commands(), {
      On<Dialog>(IDOK, &Dialog::OnOK),
      On<Dialog>(IDCANCEL, &Dialog::OnCancel),
  });
  return map;
}

// Creates the controls in template order, one entry in items_ for each. SetLabelBuddies pairs
// items_[i] with controls[i], so the order must stay the same.
bool Dialog::Build(QWidget* w) {
  Attach(w);
  items_.clear();
  const RECT size = DialogUnitsToPixels(RECT{0, 0, tpl_.cx, tpl_.cy});
  w->resize(size.right, size.bottom);
  if (!tpl_.caption.empty()) w->setWindowTitle(Q(tpl_.caption));
  QButtonGroup* group = nullptr;
  // The controls are connected one by one in the loop, and those already connected must not report
  // what the rest of the building does to them.
  quiet_ = true;
  for (const ControlTemplate& c : tpl_.controls) {
    // WS_GROUP on a control of any kind ends the current radio group; the next radio button opens
    // a new one.
    if (c.style & WS_GROUP) group = nullptr;
    QWidget* item = nullptr;
    switch (c.kind) {
      case ControlKind::Static: item = new QLabel(Q(c.text), w); break;
      case ControlKind::Group: item = new QGroupBox(Q(c.text), w); break;
      case ControlKind::Push:
      case ControlKind::DefPush: {
        auto* b = new QPushButton(Q(c.text), w);
        // Which button Enter presses is decided in PreTranslateMessage, so no button becomes the
        // default merely by having the focus.
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::DefPush);
        item = b;
        break;
      }
      case ControlKind::Check: {
        auto* b = new QCheckBox(Q(c.text), w);
        // The low four bits of the style hold the button type, which is a number and not a set of
        // flags, so they are compared as a whole.
        b->setTristate((c.style & 0xF) == BS_AUTO3STATE);
        item = b;
        break;
      }
      case ControlKind::Radio: {
        auto* b = new QRadioButton(Q(c.text), w);
        // Qt's own exclusivity would join all radio buttons of one parent into a single set. A
        // dialog may hold several sets side by side, so the QButtonGroup keeps each apart.
        b->setAutoExclusive(false);
        if (!group) {
          group = new QButtonGroup(w);
          group->setExclusive(true);
        }
        group->addButton(b);
        item = b;
        break;
      }
      case ControlKind::Edit:
        if (c.style & ES_MULTILINE) {
          auto* e = new QPlainTextEdit(Q(c.text), w);
          e->setReadOnly(c.style & ES_READONLY);
          item = e;
        } else {
          auto* e = new QLineEdit(Q(c.text), w);
          e->setReadOnly(c.style & ES_READONLY);
          if (c.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
          item = e;
        }
        break;
      case ControlKind::Combo: {
        auto* b = new QComboBox(w);
        // The low two bits hold the combo type; of the three types only the drop-down list has no
        // edit field.
        b->setEditable((c.style & 0x3) != CBS_DROPDOWNLIST);
        if (c.style & CBS_OWNERDRAWFIXED) b->setItemDelegate(new OwnerDrawDelegate(this, c.id, b));
        item = b;
        break;
      }
      case ControlKind::ListBox: {
        auto* l = new QListWidget(w);
        if (c.style & LBS_OWNERDRAWFIXED) {
          l->setItemDelegate(new OwnerDrawDelegate(this, c.id, l));
          // Qt may then take one row's size for all rows, which fits the single height
          // OnMeasureItem gives for a control.
          l->setUniformItemSizes(true);
        }
        if (c.style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        item = l;
        break;
      }
      case ControlKind::Slider: item = new QSlider((c.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, w); break;
      case ControlKind::Spin: {
        // An up-down control: its arrows step the position, shown in its buddy (the control
        // before it in the template) when it sets the buddy's number.
        auto* spin = new QScrollBar(Qt::Vertical, w);
        // This range holds until the dialog calls SetItemRange.
        spin->setRange(0, 100);
        // A vertical scroll bar grows downwards in Qt; inverted, its upper arrow raises the
        // position.
        spin->setInvertedAppearance(true);
        // The spin itself is not in items_ yet, so the last entry is the control before it in the
        // template.
        if ((c.style & UDS_AUTOBUDDY) && !items_.empty()) spin->setProperty("kelda.buddy", QVariant::fromValue(items_.back().first));
        spin->setProperty("kelda.buddyint", (c.style & UDS_SETBUDDYINT) != 0);
        item = spin;
        break;
      }
      case ControlKind::Progress: {
        // A bar without a text of its own: the dialogs that want a percentage show it beside it.
        auto* bar = new QProgressBar(w);
        bar->setTextVisible(false);
        item = bar;
        break;
      }
      case ControlKind::Tab: item = new QTabBar(w); break;
      case ControlKind::ReportList: {
        auto* t = new QTreeWidget(w);
        t->setRootIsDecorated(false);
        t->setColumnCount(0);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        item = t;
        break;
      }
      case ControlKind::Frame: item = new SurfaceFrame(w); break;
      case ControlKind::DateTime: {
        auto* d = new QDateEdit(QDate::currentDate(), w);
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy/MM/dd");
        item = d;
        break;
      }
    }
    const RECT px = DialogUnitsToPixels(c.rect);
    int height = px.bottom - px.top;
    // A drop-down combo's height in a template includes its open list; the closed box is as tall
    // as its font makes it. Only a simple combo (list always shown) keeps the whole height.
    if (c.kind == ControlKind::Combo && (c.style & 0x3) != CBS_SIMPLE)
      height = std::min(height, item->sizeHint().height());
    item->setGeometry(px.left, px.top, px.right - px.left, height);
    // A static text given the room of two lines or more runs on over them from the top, as the
    // desktop's statics do, rather than being cut at the end of its first line.
    if (auto* label = qobject_cast<QLabel*>(item); label && height >= 2 * label->fontMetrics().height()) {
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // TrackFocus reads this property to learn which control has taken the focus.
    item->setProperty("kelda.id", QVariant::fromValue(c.id));
    if (c.style & WS_DISABLED) item->setEnabled(false);
    if (c.style & SS_HIDDEN) item->hide();
    items_.emplace_back(c.id, item);
    // The id and the spin's buddy properties are in place by now, and quiet_ is still set.
    Connect(c, item);
  }
  quiet_ = false;
  // Done after the loop because a label's buddy comes later in the template than the label.
  SetLabelBuddies();
  // OnCtlColor is asked here, before OnInitDialog runs, so its answers cannot rest on anything
  // OnInitDialog sets up.
  ApplyColors();
  return true;
}

// A static's mnemonic ("原稿上の距離(&D):") is underlined and moves the focus to the control that
// follows it in the template, as on the desktop; without a buddy Qt would show the '&' itself.
void Dialog::SetLabelBuddies() {
  const auto& controls = tpl_.controls;
  // Labels and their texts are matched by position, as several statics may share one id.
  for (size_t i = 0; i < controls.size() && i < items_.size(); ++i) {
    auto* label = qobject_cast<QLabel*>(items_[i].second);
    const std::string& text = controls[i].text;
    // Only the first '&' is looked at. A doubled one stands for the character itself and one at
    // the very end marks no letter, so neither gives the label a buddy.
    const size_t amp = text.find('&');
    if (!label || controls[i].kind != ControlKind::Static || amp == std::string::npos || amp + 1 >= text.size() ||
        text[amp + 1] == '&')
      continue;
    for (size_t j = i + 1; j < controls.size() && j < items_.size(); ++j) {
      // Statics and group boxes take no input, so the search passes over them to the next control
      // that does.
      if (controls[j].kind == ControlKind::Static || controls[j].kind == ControlKind::Group) continue;
      label->setBuddy(items_[j].second);
      break;
    }
  }
}

// Translates the Qt signals of a control into Win32 notification codes. The control is the context
// object of its own connections, so they end with it. The id is copied, as the lambdas outlive the
// call.
void Dialog::Connect(const ControlTemplate& c, QWidget* w) {
  const uint32_t id = c.id;
  auto notify = [this, id](uint32_t code) {
    // The flag is read when the signal comes, not when the connection is made.
    if (!quiet_) OnCommand(id, code);
  };
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // Qt emits clicked for the user and for click(), but not for setChecked, so CheckItem sends no
    // command.
    QObject::connect(b, &QAbstractButton::clicked, b, [notify] { notify(BN_CLICKED); });
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    QObject::connect(e, &QLineEdit::textChanged, e, [notify] { notify(EN_CHANGE); });
    // Qt emits editingFinished for the Enter key as well as for loss of focus, so this code can
    // come while the edit still has the focus.
    QObject::connect(e, &QLineEdit::editingFinished, e, [notify] { notify(EN_KILLFOCUS); });
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    QObject::connect(p, &QPlainTextEdit::textChanged, p, [notify] { notify(EN_CHANGE); });
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // Qt emits activated only for the user's choice, even when the same row is picked again; a
    // change of index by the program does not come here.
    QObject::connect(cb, &QComboBox::activated, cb, [notify] { notify(CBN_SELCHANGE); });
    // One change of the text sends both codes, the update first. Choosing a row in an editable
    // combo changes its text and so sends them too.
    QObject::connect(cb, &QComboBox::editTextChanged, cb, [notify] {
      notify(CBN_EDITUPDATE);
      notify(CBN_EDITCHANGE);
    });
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    // With extended selection the set of chosen rows counts; otherwise the current row does, and
    // moving it is the change.
    if (c.style & LBS_EXTENDEDSEL)
      QObject::connect(l, &QListWidget::itemSelectionChanged, l, [notify] { notify(LBN_SELCHANGE); });
    else
      QObject::connect(l, &QListWidget::currentRowChanged, l, [notify] { notify(LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [notify] { notify(LBN_DBLCLK); });
  } else if (auto* s = qobject_cast<QSlider*>(w)) {
    const bool vertical = s->orientation() == Qt::Vertical;
    // Each new value is sent as a position and at once as the end of scrolling, so a handler that
    // waits for SB_ENDSCROLL also acts at every step of a drag.
    QObject::connect(s, &QSlider::valueChanged, s, [this, id, vertical](int v) {
      if (quiet_) return;
      if (vertical) {
        OnVScrollItem(id, SB_THUMBPOSITION, v);
        OnVScrollItem(id, SB_ENDSCROLL, v);
      } else {
        OnHScrollItem(id, SB_THUMBPOSITION, v);
        OnHScrollItem(id, SB_ENDSCROLL, v);
      }
    });
  } else if (auto* sp = qobject_cast<QScrollBar*>(w)) {
    // The buddy gets the number before the handler is called, so the handler can read the new
    // value from the edit. The number is written even while quiet_ is set, which lets SetItemPos
    // bring the buddy up to date without a report.
    QObject::connect(sp, &QScrollBar::valueChanged, sp, [this, id, sp](int v) {
      const QVariant buddy = sp->property("kelda.buddy");
      if (buddy.isValid() && sp->property("kelda.buddyint").toBool()) {
        const bool quiet = quiet_;
        // Keeps the buddy's text change from arriving as EN_CHANGE. The former value is put back
        // rather than false, because a caller such as SetItemPos may have set the flag already.
        quiet_ = true;
        SetItemInt(buddy.toUInt(), v);
        quiet_ = quiet;
      }
      if (!quiet_) OnVScrollItem(id, SB_THUMBPOSITION, v);
    });
  } else if (auto* d = qobject_cast<QDateEdit*>(w)) {
    QObject::connect(d, &QDateEdit::dateChanged, d, [notify] { notify(DTN_DATETIMECHANGE); });
  } else if (auto* t = qobject_cast<QTabBar*>(w)) {
    QObject::connect(t, &QTabBar::currentChanged, t, [notify] { notify(TCN_SELCHANGE); });
  } else if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
    QObject::connect(tw, &QTreeWidget::itemSelectionChanged, tw, [notify] { notify(LVN_ITEMCHANGED); });
    QObject::connect(tw, &QTreeWidget::itemClicked, tw, [notify] { notify(NM_CLICK); });
    QObject::connect(tw, &QTreeWidget::itemDoubleClicked, tw, [notify] { notify(NM_DBLCLK); });
  }
}

// The first colour of the pair is the text and the second the background. A control without an
// answer keeps its palette.
void Dialog::ApplyColors() {
  for (auto& [id, w] : items_) {
    const auto colors = OnCtlColor(id);
    if (!colors) continue;
    QPalette pal = w->palette();
    // A COLORREF has red in its lowest byte: 0x00CC6633 gives red 0x33, green 0x66 and blue 0xCC.
    const auto qc = [](COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    // Labels paint with WindowText and Window, edits and lists with Text and Base, so both pairs
    // are set whatever the control is.
    pal.setColor(QPalette::WindowText, qc(colors->first));
    pal.setColor(QPalette::Text, qc(colors->first));
    pal.setColor(QPalette::Window, qc(colors->second));
    pal.setColor(QPalette::Base, qc(colors->second));
    // A label leaves its background unpainted unless it is told to fill it.
    w->setAutoFillBackground(true);
    w->setPalette(pal);
  }
}

std::optional<std::pair<COLORREF, COLORREF>> Dialog::OnCtlColor(uint32_t) { return std::nullopt; }

// Returns what EndDialog was given, or -1 when the dialog is already created or OnInitDialog
// refuses. If OnInitDialog calls EndDialog, the dialog is never shown and that result is returned.
int Dialog::DoModal() {
  if (IsCreated()) return -1;
  // The same object can be run again, so the result and focus of an earlier run are cleared first.
  result_.reset();
  focus_ = 0;
  // Without an owner the main frame owns a modal dialog, as it is the window it blocks.
  Window* owner = owner_ ? owner_ : MainFrame();
  QWidget* ownerWidget = owner && owner->Widget() ? owner->Widget()->window() : nullptr;
  // Disabling the owner moves its focus on; the control that had it gets it back at the end.
  const QPointer<QWidget> refocus = ownerWidget ? ownerWidget->focusWidget() : nullptr;
  auto* w = new Host<QWidget>(this, ownerWidget, Qt::Dialog);
  // Nothing of ours owns it (a library's dialog in a program's process): it blocks every window.
  if (!ownerWidget) w->setWindowModality(Qt::ApplicationModal);
  Build(w);
  if (!OnInitDialog() && !result_) {
    // Initialisation refused: the dialog never shows.
    if (!result_) result_ = -1;
  }
  if (!result_) RefreshMinMaxInfo();
  if (!result_) {
    // The owner's top-level window takes no input while the dialog runs.
    QPointer<QWidget> disabled = ownerWidget && ownerWidget->isEnabled() ? ownerWidget : nullptr;
    // An owner that was disabled before, for instance by another modal dialog, is not taken into
    // the pointer, so the end of this dialog does not enable it too early.
    if (disabled) disabled->setEnabled(false);
    w->setEnabled(true);
    w->show();
    w->activateWindow();
    // Disabling the owner disabled the dialog with it and took the focus from the control that
    // OnInitDialog gave it; the dialog shown, that control has it again.
    if (QWidget* f = focus_ ? Item(focus_) : nullptr) f->setFocus(Qt::OtherFocusReason);
    QEventLoop loop;
    // From here EndDialog can stop the loop; before this it only leaves a result, which is tested
    // again below.
    loop_ = &loop;
    if (modalHook) {
      // The zero timer fires once the loop runs, so the hook meets a dialog that is shown and can
      // be ended. The timer belongs to the loop and is dropped with it.
      QTimer::singleShot(0, &loop, [this] {
        if (modalHook) modalHook(*this);
      });
    }
    // Showing the dialog or moving the focus can run handlers that end it. A quit before exec has
    // no effect, so without this test the loop would start and nothing would stop it.
    if (!result_) loop.exec();
    loop_ = nullptr;
    // The owner is enabled before the dialog's window goes, so that it can become the active
    // window again.
    if (disabled) disabled->setEnabled(true);
  }
  DestroyWindow();
  items_.clear();
  // The control may have been deleted or disabled while the dialog ran. This comes after the owner
  // is enabled, since a disabled window's controls take no focus.
  if (refocus && refocus->isEnabled()) refocus->setFocus(Qt::ActiveWindowFocusReason);
  return *result_;
}

// Shows a modeless dialog and returns at once. The answer of OnInitDialog is not looked at here,
// and EndDialog later hides the window instead of destroying it.
bool Dialog::Create(Window* parent) {
  if (IsCreated()) return false;
  auto* w = new Host<QWidget>(this, parent && parent->Widget() ? parent->Widget()->window() : nullptr, Qt::Tool);
  Build(w);
  OnInitDialog();
  w->show();
  return true;
}

// Builds the dialog inside another widget and leaves showing it to that widget. Because child_ is
// set, the Enter, Escape and F1 keys and the close request are not handled here.
bool Dialog::CreateChild(QWidget* parent) {
  if (IsCreated()) return false;
  child_ = true;
  auto* w = new Host<QWidget>(this, parent);
  Build(w);
  OnInitDialog();
  return true;
}

// A modal dialog's loop is stopped and DoModal does the rest. A modeless dialog is hidden, and a
// child just records the result, since its surroundings decide whether it is seen.
void Dialog::EndDialog(int result) {
  result_ = result;
  if (loop_) loop_->quit();
  else if (Widget() && !child_) Widget()->hide();
}

// Fills the controls from the variables. An override that returns false keeps a modal dialog from
// being shown.
bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}
void Dialog::OnOK() {
  // A value that fails its check leaves the dialog open; the exchange has already told the user
  // and focused the control.
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}
void Dialog::OnCancel() { EndDialog(IDCANCEL); }
void Dialog::DoDataExchange(DataExchange&) {}

// With save the controls are read into the variables, without it the variables are shown. The
// result is false if a check failed; variables exchanged before the failing one already have their
// new values.
bool Dialog::UpdateData(bool save) {
  DataExchange dx(*this, save);
  const bool quiet = quiet_;
  // Loading is the program's own change: the controls report nothing of it.
  if (!save) quiet_ = true;
  DoDataExchange(dx);
  quiet_ = quiet;
  return !dx.Failed();
}

// The first control with the id wins when several share it. An unknown id gives null, which the
// casts in the accessors pass on, so setters do nothing and getters return their empty value.
QWidget* Dialog::Item(uint32_t id) const {
  for (const auto& [i, w] : items_)
    if (i == id) return w;
  return nullptr;
}

std::vector<uint32_t> Dialog::ItemIds() const {
  std::vector<uint32_t> ids;
  for (const auto& item : items_) ids.push_back(item.first);
  return ids;
}

// It leaves quiet_ as it is, so outside UpdateData(false) a new text in an edit reports EN_CHANGE
// just as typing does. For a drop-down list a text that matches no row clears the selection.
void Dialog::SetItemText(uint32_t id, std::string_view text) {
  QWidget* w = Item(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(text));
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(Q(text));
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(Q(text));
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(Q(text));
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(Q(text));
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A drop-down list shows only its own rows: the text selects the row that has it.
    if (c->isEditable()) c->setEditText(Q(text));
    else c->setCurrentIndex(c->findText(Q(text)));
  } else if (w) w->setWindowTitle(Q(text));
}

std::string Dialog::GetItemText(uint32_t id) const {
  QWidget* w = Item(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  return {};
}

void Dialog::SetItemInt(uint32_t id, int value) { SetItemText(id, std::to_string(value)); }
// Empty for a text that is not wholly an integer, which keeps that case apart from an entered 0.
std::optional<int> Dialog::GetItemInt(uint32_t id) const { return ParseInteger<int>(GetItemText(id)); }

// Takes 0 for clear, 1 for checked and 2 for undetermined. A button without a third state counts
// any value but 0 as checked.
void Dialog::CheckItem(uint32_t id, int state) {
  auto* b = qobject_cast<QAbstractButton*>(Item(id));
  if (!b) return;
  if (auto* c = qobject_cast<QCheckBox*>(b); c && c->isTristate()) {
    c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    return;
  }
  // A push button can be shown pressed this way, though it is not checkable from the start.
  b->setCheckable(true);
  // An exclusive group cannot clear its checked button by itself.
  QButtonGroup* g = b->group();
  const bool exclusive = g && g->exclusive();
  // Exclusivity is lifted for the one change and put back straight after; left off, the group
  // would let two buttons be checked together.
  if (g && !state) g->setExclusive(false);
  b->setChecked(state != 0);
  if (g && !state) g->setExclusive(exclusive);
}

// Gives the same numbers CheckItem takes, so a state can be saved and set again unchanged.
int Dialog::IsItemChecked(uint32_t id) const {
  if (auto* c = qobject_cast<QCheckBox*>(Item(id))) return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
  auto* b = qobject_cast<QAbstractButton*>(Item(id));
  return b && b->isChecked() ? 1 : 0;
}

// Both ends belong to the range, and ids without a button are passed over. For 101 to 103 with
// checked = 102 only 102 ends up set; a checked id outside the range clears them all.
void Dialog::CheckRadio(uint32_t first, uint32_t last, uint32_t checked) {
  for (uint32_t id = first; id <= last; ++id) CheckItem(id, id == checked ? 1 : 0);
}

// Zero means that none is checked, so 0 cannot serve as the id of a radio button here.
uint32_t Dialog::GetCheckedRadio(uint32_t first, uint32_t last) const {
  for (uint32_t id = first; id <= last; ++id)
    if (IsItemChecked(id)) return id;
  return 0;
}

void Dialog::EnableItem(uint32_t id, bool enable) {
  if (QWidget* w = Item(id)) w->setEnabled(enable);
}
bool Dialog::IsItemEnabled(uint32_t id) const {
  QWidget* w = Item(id);
  // Qt also counts a control as disabled while a window above it is, as an owner is during a modal
  // dialog.
  return w && w->isEnabled();
}
void Dialog::ShowItem(uint32_t id, bool show) {
  if (QWidget* w = Item(id)) w->setVisible(show);
}
bool Dialog::IsItemVisible(uint32_t id) const {
  QWidget* w = Item(id);
  // Asks for the control's own hidden flag. isVisible would be false for every control until the
  // dialog itself is shown.
  return w && !w->isHidden();
}

// The id is remembered even if the focus cannot move yet. That is how a control focused in
// OnInitDialog gets it when DoModal has shown the dialog.
void Dialog::FocusItem(uint32_t id) {
  QWidget* w = Item(id);
  if (!w) return;
  w->setFocus(Qt::OtherFocusReason);
  // The owning dialog of the control keeps its id (a sheet's page, the sheet itself).
  if (auto* d = dynamic_cast<Dialog*>(Window::FromWidget(w))) d->focus_ = id;
  focus_ = id;
}

uint32_t Dialog::FocusedItem() const { return focus_; }

void Dialog::SelectItemText(uint32_t id) {
  QWidget* w = Item(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->selectAll();
}

namespace {
// The most characters typing may leave in an edit; a text set by the program is not held to it.
class LengthLimit : public QValidator {
 public:
  LengthLimit(int maxChars, QObject* parent) : QValidator(parent), max_(maxChars) {}
  // Invalid makes the edit refuse the keystroke. The size is counted in UTF-16 units, not in the
  // bytes MbcsLength counts.
  State validate(QString& text, int&) const override { return text.size() <= max_ ? Acceptable : Invalid; }

 private:
  int max_;
};
}  // namespace

// A limit of zero or less removes the restriction.
void Dialog::LimitItemText(uint32_t id, int maxChars) {
  auto* e = qobject_cast<QLineEdit*>(Item(id));
  if (!e) return;
  const QValidator* old = e->validator();
  e->setValidator(maxChars > 0 ? new LengthLimit(maxChars, e) : nullptr);
  // setValidator does not delete the former validator. One the edit owns is deleted here, or each
  // new limit would leave one behind; one owned elsewhere is left to its owner.
  if (old && old->parent() == e) delete old;
}

void Dialog::MoveItemCaretToEnd(uint32_t id) {
  // A line edit keeps its caret in view by itself.
  if (auto* e = qobject_cast<QLineEdit*>(Item(id))) e->setCursorPosition(static_cast<int>(e->text().size()));
}

// The rectangle is in pixels of the dialog, with right and bottom as edges, the same form ItemRect
// returns.
void Dialog::MoveItem(uint32_t id, const RECT& r) {
  if (QWidget* w = Item(id)) w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
RECT Dialog::ItemRect(uint32_t id) const {
  QWidget* w = Item(id);
  if (!w) return RECT{0, 0, 0, 0};
  const QRect g = w->geometry();
  // The edges are reckoned from width and height because QRect::right() lies one pixel further in:
  // left 5 and width 10 give 15 here, but 14 there.
  return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// Null for a control that is not a Frame. The context stays the frame's own, so the caller draws
// with it but does not delete it.
plat::HDC Dialog::ItemDC(uint32_t id) {
  auto* frame = dynamic_cast<SurfaceFrame*>(Item(id));
  return frame ? frame->DC() : nullptr;
}

void Dialog::AddItemString(uint32_t id, std::string_view text) {
  QWidget* w = Item(id);
  const bool quiet = quiet_;
  // The first row added to a combo becomes its current one and changes its text, which must not
  // look like the user's choice.
  quiet_ = true;
  if (auto* c = qobject_cast<QComboBox*>(w)) c->addItem(Q(text));
  else if (auto* l = qobject_cast<QListWidget*>(w)) l->addItem(Q(text));
  quiet_ = quiet;
}
void Dialog::SetItemData(uint32_t id, int index, intptr_t data) {
  QWidget* w = Item(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (index >= 0 && index < c->count()) c->setItemData(index, QVariant::fromValue<qlonglong>(data));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    if (QListWidgetItem* item = l->item(index)) item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  }
}
// Returns 0 for a row that does not exist as well as for a row without data.
intptr_t Dialog::GetItemData(uint32_t id, int index) const {
  QWidget* w = Item(id);
  if (auto* c = qobject_cast<QComboBox*>(w))
    return index >= 0 && index < c->count() ? static_cast<intptr_t>(c->itemData(index).toLongLong()) : 0;
  if (auto* l = qobject_cast<QListWidget*>(w))
    if (QListWidgetItem* item = l->item(index)) return static_cast<intptr_t>(item->data(Qt::UserRole).toLongLong());
  return 0;
}
// Clearing moves the current row and the selection, so the reports are held back. A report list
// loses its rows but keeps its columns.
void Dialog::ResetItemContent(uint32_t id) {
  QWidget* w = Item(id);
  const bool quiet = quiet_;
  quiet_ = true;
  if (auto* c = qobject_cast<QComboBox*>(w)) c->clear();
  else if (auto* l = qobject_cast<QListWidget*>(w)) l->clear();
  else if (auto* t = qobject_cast<QTreeWidget*>(w)) t->clear();
  quiet_ = quiet;
}
// The result is -1 when nothing is selected and for kinds that have no single current row here.
int Dialog::GetItemSel(uint32_t id) const {
  QWidget* w = Item(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
  if (auto* t = qobject_cast<QTabBar*>(w)) return t->currentIndex();
  return -1;
}
// An index of -1 clears the selection of a combo or list.
void Dialog::SetItemSel(uint32_t id, int index) {
  QWidget* w = Item(id);
  const bool quiet = quiet_;
  quiet_ = true;
  if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(index);
  else if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(index);
  else if (auto* t = qobject_cast<QTabBar*>(w)) t->setCurrentIndex(index);
  quiet_ = quiet;
}
// Rows come in ascending order, whatever order they were selected in.
std::vector<int> Dialog::GetItemSelection(uint32_t id) const {
  std::vector<int> rows;
  if (auto* l = qobject_cast<QListWidget*>(Item(id)))
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) rows.push_back(i);
  return rows;
}
void Dialog::SetItemSelected(uint32_t id, int index, bool selected) {
  auto* l = qobject_cast<QListWidget*>(Item(id));
  if (!l || index < 0 || index >= l->count()) return;
  const bool quiet = quiet_;
  quiet_ = true;
  l->item(index)->setSelected(selected);
  quiet_ = quiet;
}
int Dialog::GetItemCount(uint32_t id) const {
  QWidget* w = Item(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
  if (auto* t = qobject_cast<QTreeWidget*>(w)) return t->topLevelItemCount();
  if (auto* t = qobject_cast<QTabBar*>(w)) return t->count();
  return 0;
}

// A narrower range can push the present position to its edge, which Qt signals as a change; quiet_
// keeps that from the handlers, while a spin's buddy still gets the number.
void Dialog::SetItemRange(uint32_t id, int lower, int upper) {
  QWidget* w = Item(id);
  const bool quiet = quiet_;
  quiet_ = true;
  // QScrollBar is a QAbstractSlider too, so the spin has to be tested before the general case.
  if (auto* sp = qobject_cast<QScrollBar*>(w)) {
    // A range given high to low steps down with the up arrow.
    sp->setRange(std::min(lower, upper), std::max(lower, upper));
    // For 100 to 0 the limits are stored as 0 to 100 and the bar is not inverted, so the upper
    // arrow lowers the position.
    sp->setInvertedAppearance(lower <= upper);
  } else if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
    s->setRange(lower, upper);
  }
  else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setRange(lower, upper);
  quiet_ = quiet;
}
// Set the range first: Qt moves a slider's value to the nearest limit when it lies outside, and a
// progress bar ignores such a value.
void Dialog::SetItemPos(uint32_t id, int pos) {
  QWidget* w = Item(id);
  const bool quiet = quiet_;
  quiet_ = true;
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) s->setValue(pos);
  else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(pos);
  quiet_ = quiet;
}
int Dialog::GetItemPos(uint32_t id) const {
  QWidget* w = Item(id);
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) return s->value();
  if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
  return 0;
}

bool Dialog::SetItemDate(uint32_t id, int year, int month, int day) {
  auto* d = qobject_cast<QDateEdit*>(Item(id));
  const QDate date(year, month, day);
  // A day that does not exist, such as 30 February, or one outside the control's limits is refused
  // and leaves the shown date alone.
  if (!d || !date.isValid() || date < d->minimumDate() || date > d->maximumDate()) return false;
  const bool quiet = quiet_;
  quiet_ = true;
  d->setDate(date);
  quiet_ = quiet;
  return true;
}

// If there is no date control with the id, the three outputs keep their values.
bool Dialog::GetItemDate(uint32_t id, int& year, int& month, int& day) const {
  auto* d = qobject_cast<QDateEdit*>(Item(id));
  if (!d) return false;
  const QDate date = d->date();
  year = date.year();
  month = date.month();
  day = date.day();
  return true;
}

void Dialog::SetItemToolTip(uint32_t id, std::string_view text) {
  if (QWidget* w = Item(id)) w->setToolTip(Q(text));
}

// Unlike SetItemToolTip this also reports the tip through OnCommand. Call it once for a control:
// each call installs a further filter, and each filter sends its own report.
void Dialog::AddTool(uint32_t id, std::string_view text) {
  QWidget* w = Item(id);
  if (!w) return;
  w->setToolTip(Q(text));
  w->installEventFilter(new ToolTipFilter(this, id, w));
}

// Fills only the row's background; an override has to draw the content itself.
void Dialog::OnDrawItem(uint32_t, int, plat::HDC dc, const RECT& rect, bool selected) {
  plat::FillRect(dc, &rect, selected ? RGB(0x33, 0x66, 0xCC) : RGB(0xFF, 0xFF, 0xFF));
}
int Dialog::OnMeasureItem(uint32_t) { return 16; }

// Needs the widget, so it belongs after Build, in OnInitDialog for example. An object that is
// already bound is left alone, so a repeated call does no harm.
void Dialog::Bind(uint32_t id, Control& object) {
  QWidget* w = Item(id);
  if (!w || object.IsCreated()) return;
  // The id is set before the widget is handed over and OnBind runs last, so OnBind finds both in
  // place.
  object.SetDlgCtrlID(id);
  // The control class reaches the template's widget; the dialog keeps owning it.
  object.AdoptWidget(w);
  object.OnBind();
}

// The route holds the dialog alone; Pane is the class that lengthens it with the frame's.
bool Dialog::OnCommand(uint32_t id, uint32_t code) { return RouteCommand(Route{this}, id, code); }
void Dialog::OnHScrollItem(uint32_t, uint32_t, int) {}
void Dialog::OnVScrollItem(uint32_t, uint32_t, int) {}
bool Dialog::OnHelpInfo(uint32_t) { return false; }

// True means the key has been used up. A child dialog takes none of them, so the dialog around it
// can decide.
bool Dialog::PreTranslateMessage(Message& m) {
  if (child_ || m.message != WM_KEYDOWN) return false;
  if (m.key == VK_ESCAPE) {
    OnCommand(IDCANCEL, BN_CLICKED);
    return true;
  }
  if (m.key == VK_F1) {
    OnHelpInfo(FocusedItem());
    return true;
  }
  if (m.key != VK_RETURN) return false;
  QWidget* focus = QApplication::focusWidget();
  // Enter in a multi-line edit is a line break and must go on to the control.
  if (qobject_cast<QPlainTextEdit*>(focus)) return false;
  // A push button with the focus goes before the default one. The ancestor test leaves out a
  // button that has the focus in another window.
  if (auto* b = qobject_cast<QPushButton*>(focus); b && Widget() && Widget()->isAncestorOf(b)) {
    b->click();
    return true;
  }
  for (const ControlTemplate& c : tpl_.controls) {
    if (c.kind == ControlKind::DefPush && IsItemEnabled(c.id)) {
      OnCommand(c.id, BN_CLICKED);
      return true;
    }
  }
  // With no enabled default button in the template, Enter counts as IDOK.
  OnCommand(IDOK, BN_CLICKED);
  return true;
}

// The controls are children of the widget and go with it, so their pointers are dropped at the
// same time.
void Dialog::ForgetWidget() {
  items_.clear();
  Window::ForgetWidget();
}

bool Dialog::OnClose() {
  if (child_) return true;
  // The close box becomes a Cancel command, so whatever handles IDCANCEL decides whether the
  // dialog ends.
  OnCommand(IDCANCEL, BN_CLICKED);
  return false;
}

namespace {
void TrackFocus() {
  static bool connected = false;
  // Without an application there is nothing to connect to; the flag stays false, so the next
  // dialog tries again.
  if (connected || !qApp) return;
  connected = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
    // A null widget means the application has lost the focus altogether. The last control stays
    // remembered, as it will have the focus on return.
    if (!now) return;
    const QVariant id = now->property("kelda.id");
    // Widgets that were not built from a template carry no id.
    if (!id.isValid()) return;
    if (auto* d = dynamic_cast<Dialog*>(Window::FromWidget(now->parentWidget()))) d->FocusItem(id.toUInt());
  });
}
}  // namespace

// Pane

namespace {
// A pane larger than the room its dock is given scrolls inside the dock, rather than running
// under the status bar or the next dock; with the room it shows whole and without a scroll bar.
// While it scrolls one way the dock asks for the scroll bar's room the other way, so that the
// pane need not scroll both ways.
class PaneScroller final : public QScrollArea {
 public:
  explicit PaneScroller(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The pane keeps the size its template gave it and scrolls, instead of being squeezed into the
    // dock.
    setWidgetResizable(false);
  }
  QSize sizeHint() const override {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A pane of 300 by 200 in a room 150 high is tall; with a bar of 16 the hint becomes 316 by
    // 200, so the vertical bar takes no width from the pane.
    return Content() + QSize(tall_ ? bar : 0, wide_ ? bar : 0);
  }
  // Docked at the top or bottom it scrolls only sideways, at a side only up and down.
  void FollowArea(Qt::DockWidgetArea area, bool floating) {
    const bool across = !floating && (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea);
    const bool along = !floating && (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea);
    setVerticalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(along ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  }
  // A bar docked at the top or bottom keeps its height and gives up width; one at a side keeps
  // its width and gives up height; a floating one shows whole.
  QSize minimumSizeHint() const override {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The side that gives way may shrink to three bar widths, or to the content if that is
    // smaller. With a bar of 16 and a content of 300 by 30, small is 48 by 30: at the top the
    // minimum is 48 by 30, at a side 300 by 30.
    const QSize content = Content(), small = content.boundedTo(QSize(3 * bar, 3 * bar));
    auto* dock = qobject_cast<QDockWidget*>(parentWidget());
    auto* main = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
    if (!main || dock->isFloating()) return content;
    switch (main->dockWidgetArea(dock)) {
      case Qt::TopDockWidgetArea:
      case Qt::BottomDockWidgetArea: return QSize(small.width(), content.height());
      default: return QSize(content.width(), small.height());
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    Follow();
  }
  // A pane that sizes itself (a bar that shows or hides a part) is asked for anew.
  bool eventFilter(QObject* o, QEvent* e) override {
    // The base class goes first, since it adjusts its scroll bars to the pane's new size in the
    // same event.
    const bool taken = QScrollArea::eventFilter(o, e);
    if (o == widget() && e->type() == QEvent::Resize) {
      Follow();
      updateGeometry();
    }
    return taken;
  }

 private:
  void Follow() {
    const QSize content = Content();
    // The content is compared with the whole scroller and not with the part the bars leave free,
    // so a bar's coming or going does not change the answer.
    const bool tall = content.height() > height(), wide = content.width() > width();
    // updateGeometry can lead to another resize and so back here; stopping when nothing has
    // changed ends that circle.
    if (tall == tall_ && wide == wide_) return;
    tall_ = tall;
    wide_ = wide;
    updateGeometry();
  }
  QSize Content() const { return widget() ? widget()->size() : QSize(0, 0); }
  bool tall_ = false;
  bool wide_ = false;
};
}  // namespace

Pane::Pane(const DialogTemplate& tpl, uint32_t paneId, Dock dock) : Dialog(tpl), paneId_(paneId), where_(dock) {}

bool Pane::CreatePane(FrameWindow& frame) {
  frame_ = &frame;
  QMainWindow* main = frame.MainWindow();
  if (!main) return false;
  dock_ = new QDockWidget(Q(Template().caption), main);
  // QMainWindow saves and restores its layout by object name, so each pane needs an id of its own.
  dock_->setObjectName(QStringLiteral("pane%1").arg(paneId_));
  auto* scroller = new PaneScroller(dock_);
  if (!CreateChild(scroller)) return false;
  // The pane has its template size from Build by now, and the scroller takes its hints from that
  // size.
  scroller->setWidget(Widget());
  dock_->setWidget(scroller);
  Qt::DockWidgetArea area = Qt::TopDockWidgetArea;
  switch (where_) {
    case Dock::Left: area = Qt::LeftDockWidgetArea; break;
    case Dock::Right: area = Qt::RightDockWidgetArea; break;
    case Dock::Bottom: area = Qt::BottomDockWidgetArea; break;
    default: break;
  }
  main->addDockWidget(area, dock_);
  // A floating pane is first added at the top, so it has a dock area to go back to.
  if (where_ == Dock::Float) dock_->setFloating(true);
  // Works on copied pointers rather than on the Pane, and with the scroller as context the
  // connections end when the scroller goes.
  const auto follow = [scroller, dock = dock_, main] { scroller->FollowArea(main->dockWidgetArea(dock), dock->isFloating()); };
  QObject::connect(dock_, &QDockWidget::dockLocationChanged, scroller, follow);
  QObject::connect(dock_, &QDockWidget::topLevelChanged, scroller, follow);
  // The dock was placed before the signals were connected, so the first area has to be followed by
  // hand.
  follow();
  return true;
}

void Pane::ShowPane(bool show) {
  if (dock_) dock_->setVisible(show);
}
bool Pane::IsPaneVisible() const { return dock_ && !dock_->isHidden(); }

// The pane's own handlers come first, then the frame's route. Text and selection changes keep
// their code; a click is sent on as kCommand, so a button runs the same handler as a menu command
// with its id. Any other code ends here.
bool Pane::OnCommand(uint32_t id, uint32_t code) {
  if (Dialog::OnCommand(id, code)) return true;
  // The frame handles the pane's edits and combos too (text and selection changes).
  if (frame_ && (code == EN_CHANGE || code == CBN_SELCHANGE)) return RouteCommand(frame_->CommandRoute(), id, code);
  if (code != BN_CLICKED || !frame_) return false;
  return RouteCommand(frame_->CommandRoute(), id, kCommand);
}

void Pane::UpdateControls(const Route& route) {
  for (const ControlTemplate& c : Template().controls) {
    if (c.id == 0 || c.id == 0xFFFF) continue;
    if (c.kind == ControlKind::Edit || c.kind == ControlKind::Combo || c.kind == ControlKind::Static ||
        c.kind == ControlKind::Spin) {
      // Edits, combos, labels and spins take a state only from a handler; without one they stay
      // as they are.
      CommandState state(c.id);
      state.SetPane(this);
      Route full{this};
      full.insert(full.end(), route.begin(), route.end());
      // The state is applied only if a handler on the route answered.
      if (RouteUpdate(full, state)) ApplyState(state, Item(c.id));
      continue;
    }
    if (c.kind != ControlKind::Push && c.kind != ControlKind::DefPush && c.kind != ControlKind::Check &&
        c.kind != ControlKind::Radio)
      continue;
    // For buttons the state is applied whether or not a handler answered, unlike for the kinds
    // above.
    CommandState state(c.id);
    state.SetPane(this);
    // The pane's own handlers come first, as for its commands.
    Route full{this};
    full.insert(full.end(), route.begin(), route.end());
    RouteUpdate(full, state);
    ApplyState(state, Item(c.id));
  }
}

// DataExchange

void DataExchange::Fail(uint32_t id, uint32_t messageId, const std::vector<std::string>& args) {
  // Only the first failure is told to the user, so one save shows one message at most.
  if (failed_) return;
  failed_ = true;
  MessageBox(FormatPositional(FrameworkText(messageId), args), MB_ICONEXCLAMATION);
  // Comes after the box is closed, so the focus stays on the faulty control, with its text
  // selected for typing over.
  dlg_.FocusItem(id);
  dlg_.SelectItemText(id);
}

// On loading the value is shown; on saving the text is parsed, and a failure leaves the variable
// as it was.
void DataExchange::Text(uint32_t id, int& value) {
  if (Skip()) return;
  lastId_ = id;
  if (!save_) return dlg_.SetItemText(id, std::to_string(value));
  const auto v = ParseInteger<int>(dlg_.GetItemText(id));
  if (!v) return Fail(id, 61712);
  value = *v;
}

void DataExchange::Text(uint32_t id, unsigned& value) {
  if (Skip()) return;
  lastId_ = id;
  if (!save_) return dlg_.SetItemText(id, std::to_string(value));
  // A negative number fails here with the same message as a text that is no number.
  const auto v = ParseInteger<unsigned>(dlg_.GetItemText(id));
  if (!v) return Fail(id, 61712);
  value = *v;
}

void DataExchange::Text(uint32_t id, double& value) {
  if (Skip()) return;
  lastId_ = id;
  // The text has six significant digits, so a longer value comes back from the control rounded.
  if (!save_) return dlg_.SetItemText(id, FormatDouble(value));
  const auto v = ParseDouble(dlg_.GetItemText(id));
  if (!v) return Fail(id, 61713);
  value = *v;
}

void DataExchange::Text(uint32_t id, std::string& value) {
  if (Skip()) return;
  lastId_ = id;
  if (!save_) return dlg_.SetItemText(id, value);
  value = dlg_.GetItemText(id);
}

// On saving it has to follow the Text call for the same control, so that value is what was just
// read. The edit limits characters, while the check counts a non-ASCII one as two: with a limit of
// 10, six kanji can be typed but count 12 and fail.
void DataExchange::MaxChars(uint32_t id, const std::string& value, int maxChars) {
  if (Skip()) return;
  if (!save_) {
    if (auto* e = qobject_cast<QLineEdit*>(dlg_.Item(id))) e->setMaxLength(maxChars);
    return;
  }
  if (MbcsLength(value) > maxChars) Fail(id, 61716, {std::to_string(maxChars)});
}

void DataExchange::Check(uint32_t id, int& value) {
  if (Skip()) return;
  if (!save_) return dlg_.CheckItem(id, value);
  value = dlg_.IsItemChecked(id);
}

// The value is the position of the checked button within its group, from 0, or -1 for none. With
// buttons 201, 202 and 203 a value of 1 checks 202.
void DataExchange::Radio(uint32_t firstId, int& value) {
  if (Skip()) return;
  const auto& controls = dlg_.Template().controls;
  auto it = std::find_if(controls.begin(), controls.end(), [firstId](const ControlTemplate& c) { return c.id == firstId; });
  std::vector<uint32_t> group;
  // The group runs on through the radio buttons that directly follow in the template. An unknown
  // firstId gives an empty group, which saves -1.
  for (auto c = it; c != controls.end() && c->kind == ControlKind::Radio; ++c) {
    // The first button may carry WS_GROUP itself; on a later one it marks the start of the next
    // group.
    if (c != it && (c->style & WS_GROUP)) break;
    group.push_back(c->id);
  }
  if (!save_) {
    // A value outside the group, such as -1, clears all its buttons.
    for (size_t i = 0; i < group.size(); ++i) dlg_.CheckItem(group[i], static_cast<int>(i) == value ? 1 : 0);
    return;
  }
  value = -1;
  for (size_t i = 0; i < group.size(); ++i)
    if (dlg_.IsItemChecked(group[i])) value = static_cast<int>(i);
}

void DataExchange::Slider(uint32_t id, int& value) {
  if (Skip()) return;
  if (!save_) return dlg_.SetItemPos(id, value);
  value = dlg_.GetItemPos(id);
}

// A value of -1 stands for no selection in both directions.
void DataExchange::ComboIndex(uint32_t id, int& value) {
  if (Skip()) return;
  if (!save_) return dlg_.SetItemSel(id, value);
  value = dlg_.GetItemSel(id);
}

// Checks on saving only and allows both limits. It belongs after the Text call that reads the
// value: an entered 0 with limits 1 and 10 then fails, and the limits fill %1 and %2 of the
// message.
void DataExchange::Range(uint32_t id, int value, int lo, int hi) {
  if (Skip() || !save_) return;
  if (value < lo || value > hi) Fail(id, 61714, {std::to_string(lo), std::to_string(hi)});
}
void DataExchange::Range(uint32_t id, unsigned value, unsigned lo, unsigned hi) {
  if (Skip() || !save_) return;
  if (value < lo || value > hi) Fail(id, 61714, {std::to_string(lo), std::to_string(hi)});
}
void DataExchange::Range(uint32_t id, double value, double lo, double hi) {
  if (Skip() || !save_) return;
  // The limits are shown in the same form as the values in the controls.
  if (value < lo || value > hi) Fail(id, 61715, {FormatDouble(lo), FormatDouble(hi)});
}

}  // namespace ui
