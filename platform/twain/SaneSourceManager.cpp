/*
 * Answers TWAIN calls by driving a scanner through SANE. SaneEntry sorts calls by group, data type
 * and message, and the handlers behind it share one Manager, which holds at most one open source
 * and one current frame. The working order is: open the manager, open a source, enable it, collect
 * the queued event, read the image info, pull memory blocks until TWRC_XFERDONE, end the transfer,
 * then disable and close in reverse. A frame whose size SANE cannot tell beforehand is gathered in
 * a temporary file first, so the caller sees both kinds alike.
 */
#include "platform/twain/SaneSourceManager.h"

#include <sane/sane.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace twain {

namespace {

constexpr TW_UINT32 kPreferredBlock = 65536;
constexpr TW_UINT32 kLargestBlock = 1u << 20;

// The page being delivered. Width, lines and bytesPerLine are what the caller is told and can
// differ from params: three-pass colour triples bytesPerLine. The spool is a plain pointer, so
// overwriting a Frame without DropFrame would leak the file.
struct Frame {
  SANE_Parameters params{};
  TW_INT32 width = 0;
  TW_INT32 lines = 0;
  TW_UINT32 bytesPerLine = 0;
  int depth = 0;
  bool colour = false;
  // Set last by StartFrame, once size and remaining are known; image info and memory transfers are
  // refused until then.
  bool ready = false;
  double resolution = 72.0;
  bool feeder = false;
  size_t remaining = 0;  // bytes still to deliver
  TW_UINT32 rowsDone = 0;
  std::FILE* spool = nullptr;  // the whole frame when it was spooled
};

// A non-null handle means a source is open. The flags nest: enabled implies a handle, and a handle
// implies open, because closing the outer level is refused while the inner one is active.
struct Manager {
  bool open = false;
  // Shared by applications and opened sources, so the two do not get the same number.
  TW_UINT32 nextId = 1;
  TW_UINT16 condition = TWCC_SUCCESS;
  // SANE name of the last source picked through MSG_USERSELECT. Closing the source or the manager
  // keeps it, so it remains the default for later sessions of the process.
  std::string lastChosen;
  SANE_Handle handle = nullptr;
  TW_IDENTITY source{};
  bool enabled = false;
  std::deque<TW_UINT16> events;
  Frame frame;
  SourceSelector selector;
};

// Built on first use, so a selector can be set before the manager is opened.
Manager& State() {
  static Manager manager;
  return manager;
}

// Guards the selector alone; the rest of Manager is used without a lock, so calls to SaneEntry
// must not overlap.
std::mutex& SelectorLock() {
  static std::mutex lock;
  return lock;
}

// Keeps the reason for the next DAT_STATUS call, since the return code itself says no more than
// failure.
TW_UINT16 Fail(TW_UINT16 condition) {
  State().condition = condition;
  return TWRC_FAILURE;
}

// Zeroes the whole field and copies at most its size less one, so the text stays terminated even
// when cut; null gives an empty text.
void CopyText(TW_STR32& target, const char* text) {
  std::memset(target, 0, sizeof(target));
  if (text) std::strncpy(target, text, sizeof(target) - 1);
}

// Copies the names out because SANE's device array is valid only until the next sane_get_devices
// or sane_exit. A failed query gives an empty list, which the callers report as TWCC_NODS.
std::vector<SourceChoice> ListSources() {
  std::vector<SourceChoice> out;
  const SANE_Device** devices = nullptr;
  if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return out;
  for (const SANE_Device** d = devices; *d; ++d) {
    out.push_back({(*d)->name ? (*d)->name : "", (*d)->vendor ? (*d)->vendor : "",
                   (*d)->model ? (*d)->model : ""});
  }
  return out;
}

// ProductName carries the SANE device name, because MSG_OPENDS looks the source up by it. The
// identity is wiped first, so anything needed from the caller's copy must be read before this
// call.
void FillIdentity(TW_IDENTITY& identity, const SourceChoice& choice, TW_UINT32 id) {
  std::memset(&identity, 0, sizeof(identity));
  identity.Id = id;
  identity.ProtocolMajor = 1;
  identity.ProtocolMinor = 8;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(identity.Manufacturer, choice.vendor.c_str());
  CopyText(identity.ProductFamily, choice.model.c_str());
  CopyText(identity.ProductName, choice.name.c_str());
}

// Falls back to 0 when the last choice is gone or none was made, so callers must rule out an empty
// list before indexing with the result.
int DefaultIndex(const std::vector<SourceChoice>& sources) {
  const std::string& last = State().lastChosen;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].name == last) return static_cast<int>(i);
  }
  return 0;
}

// The option of this name, or 0.
SANE_Int FindOption(SANE_Handle handle, const char* name) {
  // Option 0 holds SANE's option count, so the search starts at 1 and 0 is free to mean not found.
  // A null descriptor marks the end of the options.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (!d) return 0;
    if (d->name && std::strcmp(d->name, name) == 0) return i;
  }
}

// Falls back to 72 dpi when the device has no such option or will not tell its value.
double Resolution(SANE_Handle handle) {
  SANE_Int option = FindOption(handle, "resolution");
  if (!option) return 72.0;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
  SANE_Word value = 0;
  if (d->size < static_cast<SANE_Int>(sizeof(SANE_Word)) ||
      sane_control_option(handle, option, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) {
    return 72.0;
  }
  // A fixed-point word has 16 fraction bits: 19660800 becomes 300.0, while an integer option holds
  // 300 directly.
  return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : static_cast<double>(value);
}

// Decides whether OnEndTransfer tries for another page. The match ignores case and looks for a
// part of the name, so "ADF Duplex" counts as a feeder and "Flatbed" does not.
bool FromFeeder(SANE_Handle handle) {
  SANE_Int option = FindOption(handle, "source");
  if (!option) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option);
  if (d->type != SANE_TYPE_STRING || d->size <= 0) return false;
  std::string value(static_cast<size_t>(d->size), '\0');
  if (sane_control_option(handle, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
      SANE_STATUS_GOOD) {
    return false;
  }
  // The buffer has the option's full size; the text ends at its first zero byte.
  value.resize(std::strlen(value.c_str()));
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value.find("feeder") != std::string::npos || value.find("adf") != std::string::npos;
}

// Reads up to n bytes of the running SANE frame; stops early only at its end or on an error.
SANE_Status ReadDevice(SANE_Handle handle, SANE_Byte* out, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    SANE_Int len = 0;
    // The cap keeps the count within SANE_Int when size_t is wider.
    SANE_Int want = static_cast<SANE_Int>(std::min<size_t>(n - got, 1u << 30));
    SANE_Status status = sane_read(handle, out + got, want, &len);
    // On SANE_STATUS_EOF, got still counts the bytes read before it, and OnImageMemXfer relies on
    // that.
    if (status != SANE_STATUS_GOOD) return status;
    got += static_cast<size_t>(len);
  }
  return SANE_STATUS_GOOD;
}

// Reads the running SANE frame to its end.
SANE_Status ReadWholeFrame(SANE_Handle handle, std::vector<SANE_Byte>& out) {
  SANE_Byte block[32768];
  for (;;) {
    SANE_Int len = 0;
    SANE_Status status = sane_read(handle, block, sizeof(block), &len);
    // The end of the frame is the expected outcome here, so it is turned into success.
    if (status == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
    if (status != SANE_STATUS_GOOD) return status;
    out.insert(out.end(), block, block + len);
  }
}

// Closes the spool and resets the record, ready included. It does not touch the device; callers
// that abandon a scan also call sane_cancel.
void DropFrame() {
  Frame& f = State().frame;
  if (f.spool) std::fclose(f.spool);
  f = Frame{};
}

// Spools a frame whose length is unknown, or whose colours come in three passes, so that it
// can be reported whole.
SANE_Status SpoolFrame(SANE_Handle handle, Frame& f) {
  std::vector<std::vector<SANE_Byte>> planes;
  // A copy, so that f.params keeps describing the first pass while later passes are examined.
  SANE_Parameters p = f.params;
  for (;;) {
    planes.emplace_back();
    SANE_Status status = ReadWholeFrame(handle, planes.back());
    if (status != SANE_STATUS_GOOD) return status;
    // A single frame of unknown length stops after one pass; three-pass colour goes on until the
    // device marks the last frame or three planes are held.
    if (p.last_frame || planes.size() == 3) break;
    status = sane_start(handle);
    if (status != SANE_STATUS_GOOD) return status;
    status = sane_get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD) return status;
  }
  // From here on f owns the file, so the error returns below leave it open for StartFrame to close
  // through DropFrame.
  f.spool = std::tmpfile();
  if (!f.spool) return SANE_STATUS_NO_MEM;
  const size_t planeLine = static_cast<size_t>(f.params.bytes_per_line);
  if (planeLine == 0) return SANE_STATUS_INVAL;
  // Counts whole lines; a partial last line is dropped. With 300 bytes per line, 1000 bytes give 3
  // lines.
  size_t lines = planes[0].size() / planeLine;
  if (planes.size() == 1) {
    f.bytesPerLine = static_cast<TW_UINT32>(planeLine);
    if (lines && std::fwrite(planes[0].data(), planeLine, lines, f.spool) != lines) {
      return SANE_STATUS_IO_ERROR;
    }
  } else {
    // One plane each of red, green and blue, in the order the device sent them.
    if (planes.size() != 3 || f.depth == 1) return SANE_STATUS_UNSUPPORTED;
    const size_t sample = f.depth > 8 ? 2 : 1;
    // The shortest plane sets the height, so the interleaving below does not read past the end of
    // any plane.
    for (auto& plane : planes) lines = std::min(lines, plane.size() / planeLine);
    f.bytesPerLine = static_cast<TW_UINT32>(planeLine * 3);
    f.colour = true;
    std::vector<SANE_Byte> line(f.bytesPerLine);
    for (size_t y = 0; y < lines; ++y) {
      // x is a byte offset within a plane's line. With 16-bit samples the third pixel has x = 4,
      // and its second colour lands at 4 * 3 + 1 * 2 = 14 in the merged line.
      for (size_t x = 0; x + sample <= planeLine; x += sample) {
        for (size_t c = 0; c < 3; ++c) {
          std::memcpy(&line[x * 3 + c * sample], &planes[c][y * planeLine + x], sample);
        }
      }
      if (std::fwrite(line.data(), 1, line.size(), f.spool) != line.size()) return SANE_STATUS_IO_ERROR;
    }
  }
  // OnImageMemXfer reads the file from its current position, so it must be back at the start.
  std::rewind(f.spool);
  f.lines = static_cast<TW_INT32>(lines);
  f.remaining = lines * f.bytesPerLine;
  return SANE_STATUS_GOOD;
}

// Starts the next frame of the open source.
SANE_Status StartFrame() {
  Manager& m = State();
  // Has to come before the resolution and feeder are stored, because it clears the whole frame.
  DropFrame();
  // Options are read before the frame starts: a device may refuse them while it scans.
  m.frame.resolution = Resolution(m.handle);
  m.frame.feeder = FromFeeder(m.handle);
  SANE_Status status = sane_start(m.handle);
  if (status != SANE_STATUS_GOOD) return status;
  Frame& f = m.frame;
  status = sane_get_parameters(m.handle, &f.params);
  if (status != SANE_STATUS_GOOD) return status;
  f.width = f.params.pixels_per_line;
  f.depth = f.params.depth;
  f.colour = f.params.format == SANE_FRAME_RGB;
  f.bytesPerLine = static_cast<TW_UINT32>(std::max(f.params.bytes_per_line, 0));
  const bool planar = f.params.format == SANE_FRAME_RED || f.params.format == SANE_FRAME_GREEN ||
                      f.params.format == SANE_FRAME_BLUE;
  // A negative line count means the device does not know the length. Such frames, and those spread
  // over several passes, must be read completely before their size can be reported; others are
  // streamed from the device block by block.
  if (f.params.lines < 0 || planar || !f.params.last_frame) {
    status = SpoolFrame(m.handle, f);
    if (status != SANE_STATUS_GOOD) {
      DropFrame();
      return status;
    }
  } else {
    f.lines = f.params.lines;
    f.remaining = static_cast<size_t>(f.lines) * f.bytesPerLine;
  }
  f.ready = true;
  return SANE_STATUS_GOOD;
}

// Statuses without a closer match, such as a jam or an open cover, become a general operation
// error.
TW_UINT16 ConditionOf(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
    case SANE_STATUS_INVAL:
    case SANE_STATUS_UNSUPPORTED: return TWCC_BADVALUE;
    default: return TWCC_OPERATIONERROR;
  }
}

// Handles choosing, opening and closing a source. The identity is both input and output: opening
// reads its ProductName, then replaces the whole record.
TW_UINT16 OnIdentity(TW_UINT16 MSG, TW_IDENTITY* identity) {
  Manager& m = State();
  if (!identity) return Fail(TWCC_BADVALUE);
  switch (MSG) {
    case MSG_GETDEFAULT:
    case MSG_USERSELECT: {
      std::vector<SourceChoice> sources = ListSources();
      if (sources.empty()) return Fail(TWCC_NODS);
      int index = DefaultIndex(sources);
      if (MSG == MSG_USERSELECT) {
        SourceSelector selector;
        {
          // The selector is copied under the lock and called after its release, so it may itself
          // call SetSourceSelector without deadlock.
          std::lock_guard<std::mutex> lock(SelectorLock());
          selector = m.selector;
        }
        if (selector) index = selector(sources, index);
        // A negative index is the user's cancel: no condition is recorded and the last choice
        // stays.
        if (index < 0) return TWRC_CANCEL;
        if (index >= static_cast<int>(sources.size())) return Fail(TWCC_BADVALUE);
        m.lastChosen = sources[static_cast<size_t>(index)].name;
      }
      // This Id is just the list position plus one. The Id that later calls must carry is the one
      // given by MSG_OPENDS.
      FillIdentity(*identity, sources[static_cast<size_t>(index)], static_cast<TW_UINT32>(index) + 1);
      return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
      if (m.handle) return Fail(TWCC_SEQERROR);
      std::vector<SourceChoice> sources = ListSources();
      // The length is bounded by the field, as the caller's text may fill it without a terminator.
      std::string name(identity->ProductName, strnlen(identity->ProductName, sizeof(identity->ProductName)));
      const SourceChoice* choice = nullptr;
      for (const SourceChoice& s : sources) {
        if (s.name == name) choice = &s;
      }
      // An empty name asks for the default source.
      if (name.empty() && !sources.empty()) choice = &sources[static_cast<size_t>(DefaultIndex(sources))];
      if (!choice) return Fail(TWCC_NODS);
      SANE_Handle handle = nullptr;
      if (sane_open(choice->name.c_str(), &handle) != SANE_STATUS_GOOD || !handle) return Fail(TWCC_NODS);
      m.handle = handle;
      // The caller must pass this fresh Id in pDest from now on; SaneEntry compares it with
      // m.source.
      FillIdentity(*identity, *choice, m.nextId++);
      m.source = *identity;
      m.enabled = false;
      m.events.clear();
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
      if (!m.handle || m.enabled) return Fail(TWCC_SEQERROR);
      DropFrame();
      sane_close(m.handle);
      m.handle = nullptr;
      m.events.clear();
      return TWRC_SUCCESS;
    default:
      return Fail(TWCC_BADPROTOCOL);
  }
}

// Enabling starts the scan at once, and the outcome reaches the caller as an event from the queue.
TW_UINT16 OnUserInterface(TW_UINT16 MSG) {
  Manager& m = State();
  if (MSG == MSG_ENABLEDS) {
    if (m.enabled) return Fail(TWCC_SEQERROR);
    SANE_Status status = StartFrame();
    // An empty feeder is no failure: the source becomes enabled and at once asks to be closed. No
    // frame is ready, so image calls are refused.
    if (status == SANE_STATUS_NO_DOCS) {
      m.events.push_back(MSG_CLOSEDSREQ);
    } else if (status != SANE_STATUS_GOOD) {
      sane_cancel(m.handle);
      return Fail(ConditionOf(status));
    } else {
      m.events.push_back(MSG_XFERREADY);
    }
    m.enabled = true;
    return TWRC_SUCCESS;
  }
  if (MSG == MSG_DISABLEDS) {
    if (!m.enabled) return Fail(TWCC_SEQERROR);
    sane_cancel(m.handle);
    DropFrame();
    // Drops events not yet collected, so a stale MSG_XFERREADY cannot turn up after the source is
    // disabled.
    m.events.clear();
    m.enabled = false;
    return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}

// Memory transfer is the one mechanism accepted; setting it changes no state, as it is already in
// force. The readable values are fixed as well.
TW_UINT16 OnCapability(TW_UINT16 MSG, TW_CAPABILITY* cap) {
  if (!cap) return Fail(TWCC_BADVALUE);
  if (MSG == MSG_SET) {
    if (cap->Cap != ICAP_XFERMECH || cap->ConType != TWON_ONEVALUE || !cap->hContainer) {
      return Fail(TWCC_BADCAP);
    }
    const auto* one = static_cast<const TW_ONEVALUE*>(LockContainer(cap->hContainer));
    // The 16-bit value sits in the low half of the 32-bit item, so the upper half is ignored.
    const bool memory = (one->Item & 0xffff) == TWSX_MEMORY;
    UnlockContainer(cap->hContainer);
    return memory ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
  }
  if (MSG == MSG_GET || MSG == MSG_GETCURRENT) {
    TW_UINT16 value = 0;
    if (cap->Cap == ICAP_UNITS) value = TWUN_INCHES;
    else if (cap->Cap == ICAP_PIXELFLAVOR) value = TWPF_CHOCOLATE;
    else if (cap->Cap == ICAP_XFERMECH) value = TWSX_MEMORY;
    else return Fail(TWCC_BADCAP);
    TW_HANDLE h = AllocContainer(sizeof(TW_ONEVALUE));
    if (!h) return Fail(TWCC_LOWMEMORY);
    auto* one = static_cast<TW_ONEVALUE*>(LockContainer(h));
    one->ItemType = TWTY_UINT16;
    one->Item = value;
    UnlockContainer(h);
    cap->ConType = TWON_ONEVALUE;
    // The container passes to the caller here; nothing in this code frees it afterwards.
    cap->hContainer = h;
    return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 OnImageInfo(TW_IMAGEINFO* info) {
  Manager& m = State();
  const Frame& f = m.frame;
  if (!info) return Fail(TWCC_BADVALUE);
  if (!f.ready) return Fail(TWCC_SEQERROR);
  std::memset(info, 0, sizeof(*info));
  const double dpi = f.resolution;
  const double whole = std::floor(dpi);
  info->XResolution.Whole = static_cast<TW_INT16>(whole);
  // The fraction counts in 65536ths: 72.5 dpi gives Whole 72 and Frac 32768.
  info->XResolution.Frac = static_cast<TW_UINT16>((dpi - whole) * 65536.0);
  // One resolution is read from the device, so both axes report it.
  info->YResolution = info->XResolution;
  info->ImageWidth = f.width;
  info->ImageLength = f.lines;
  const int samples = f.colour ? 3 : 1;
  info->SamplesPerPixel = static_cast<TW_INT16>(samples);
  for (int i = 0; i < samples; ++i) info->BitsPerSample[i] = static_cast<TW_INT16>(f.depth);
  // Colour at depth 8 gives 3 * 8 = 24 bits per pixel, grey at depth 8 gives 8.
  info->BitsPerPixel = static_cast<TW_INT16>(samples * f.depth);
  info->PixelType = static_cast<TW_INT16>(f.colour ? TWPT_RGB : (f.depth == 1 ? TWPT_BW : TWPT_GRAY));
  return TWRC_SUCCESS;
}

// Delivers the next block from the spool or straight from the device. The frame ends when
// remaining reaches 0, and that last block still carries data along with TWRC_XFERDONE.
TW_UINT16 OnImageMemXfer(TW_IMAGEMEMXFER* xfer) {
  Manager& m = State();
  Frame& f = m.frame;
  if (!xfer) return Fail(TWCC_BADVALUE);
  if (!f.ready) return Fail(TWCC_SEQERROR);
  if (!xfer->Memory.TheMem || xfer->Memory.Length == 0) return Fail(TWCC_BADVALUE);
  auto* out = static_cast<SANE_Byte*>(xfer->Memory.TheMem);
  const size_t want = std::min<size_t>(xfer->Memory.Length, f.remaining);
  size_t got = 0;
  SANE_Status status = SANE_STATUS_GOOD;
  if (f.spool) {
    got = std::fread(out, 1, want, f.spool);
    if (got < want) f.remaining = got;  // a short spool ends the frame
  } else {
    status = ReadDevice(m.handle, out, want, got);
    if (status == SANE_STATUS_EOF) {
      // Setting remaining to got makes the subtraction below reach 0, so an early end finishes the
      // frame normally. If 5000 bytes were due and 1200 came, 1200 - 1200 = 0 gives TWRC_XFERDONE.
      f.remaining = got;  // the device ended early: what it sent is the frame
      status = SANE_STATUS_GOOD;
    }
  }
  // A cancelled scan has its own return code and records no condition.
  if (status == SANE_STATUS_CANCELLED) return TWRC_CANCEL;
  if (status != SANE_STATUS_GOOD) return Fail(ConditionOf(status));
  // The device marks black with 1; the protocol's black and white marks it with 0.
  if (f.depth == 1 && !f.colour) {
    for (size_t i = 0; i < got; ++i) out[i] = static_cast<SANE_Byte>(~out[i]);
  }
  xfer->Compression = 0;
  xfer->BytesPerRow = f.bytesPerLine;
  xfer->Columns = static_cast<TW_UINT32>(f.width);
  xfer->Rows = f.bytesPerLine ? static_cast<TW_UINT32>(got / f.bytesPerLine) : 0;
  xfer->XOffset = 0;
  xfer->YOffset = f.rowsDone;
  xfer->BytesWritten = static_cast<TW_UINT32>(got);
  f.rowsDone += xfer->Rows;
  f.remaining -= got;
  return f.remaining == 0 ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// Finishes the current page and, for a feeder, starts the next one right away. Count is 1 when
// another page is ready and 0 otherwise, and the matching event is queued. The source stays
// enabled either way until MSG_DISABLEDS.
TW_UINT16 OnEndTransfer(TW_PENDINGXFERS* pending) {
  Manager& m = State();
  if (!pending) return Fail(TWCC_BADVALUE);
  if (!m.enabled) return Fail(TWCC_SEQERROR);
  // Read before DropFrame, which resets it.
  const bool feeder = m.frame.feeder;
  if (!m.frame.spool && m.frame.ready) {
    // Let the device reach the end of its frame before the next one starts.
    SANE_Byte rest[4096];
    SANE_Int len = 0;
    // Stops at the first status other than good, normally the end of the frame, and after 64 reads
    // at the latest, which is at most 256 KiB.
    for (int i = 0; i < 64 && sane_read(m.handle, rest, sizeof(rest), &len) == SANE_STATUS_GOOD; ++i) {
    }
  }
  DropFrame();
  std::memset(pending, 0, sizeof(*pending));
  if (feeder && StartFrame() == SANE_STATUS_GOOD) {
    pending->Count = 1;
    m.events.push_back(MSG_XFERREADY);
  } else {
    // Reached for a flatbed, an empty feeder or a failed start. The cancel ends the scan and
    // returns the device to idle.
    sane_cancel(m.handle);
    DropFrame();
    m.events.push_back(MSG_CLOSEDSREQ);
  }
  return TWRC_SUCCESS;
}

}  // namespace

void SetSourceSelector(SourceSelector selector) {
  std::lock_guard<std::mutex> lock(SelectorLock());
  State().selector = std::move(selector);
}

// The checks run from the outside in: status, opening and closing the manager, source selection,
// then calls that need an open source. Each stage relies on the ones before it having passed.
TW_UINT16 SaneEntry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                    TW_UINT16 MSG, TW_MEMREF pData) {
  Manager& m = State();
  if (!pOrigin) return Fail(TWCC_BADVALUE);
  // Answered before the open check, so the reason for a failed MSG_OPENDSM can still be fetched.
  // Reading the condition resets it to success.
  if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET) {
    auto* status = static_cast<TW_STATUS*>(pData);
    // Does not go through Fail, so the stored condition survives a status call without a record.
    if (!status) return TWRC_FAILURE;
    status->ConditionCode = m.condition;
    status->Reserved = 0;
    m.condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (DG == DG_CONTROL && DAT == DAT_PARENT) {
    if (MSG == MSG_OPENDSM) {
      if (m.open) return Fail(TWCC_SEQERROR);
      SANE_Int version = 0;
      if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return Fail(TWCC_BUMMER);
      m.open = true;
      // An application that brings its own non-zero Id keeps it.
      if (pOrigin->Id == 0) pOrigin->Id = m.nextId++;
      return TWRC_SUCCESS;
    }
    if (MSG == MSG_CLOSEDSM) {
      // sane_exit would invalidate an open handle, so the source has to be closed first.
      if (!m.open || m.handle) return Fail(TWCC_SEQERROR);
      sane_exit();
      m.open = false;
      return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADPROTOCOL);
  }
  if (!m.open) return Fail(TWCC_SEQERROR);
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY) return OnIdentity(MSG, static_cast<TW_IDENTITY*>(pData));
  // Everything else goes to the open source.
  if (!m.handle || (pDest && pDest->Id != m.source.Id)) return Fail(TWCC_BADDEST);
  if (DG == DG_CONTROL) {
    switch (DAT) {
      case DAT_EVENT: {
        auto* event = static_cast<TW_EVENT*>(pData);
        if (!event || MSG != MSG_PROCESSEVENT) return Fail(TWCC_BADVALUE);
        // Takes one queued event per call, oldest first; an empty queue tells the caller the event
        // was not for the source.
        if (m.events.empty()) {
          event->TWMessage = MSG_NULL;
          return TWRC_NOTDSEVENT;
        }
        event->TWMessage = m.events.front();
        m.events.pop_front();
        return TWRC_DSEVENT;
      }
      case DAT_USERINTERFACE: return OnUserInterface(MSG);
      case DAT_CAPABILITY: return OnCapability(MSG, static_cast<TW_CAPABILITY*>(pData));
      case DAT_SETUPMEMXFER: {
        auto* setup = static_cast<TW_SETUPMEMXFER*>(pData);
        if (!setup || MSG != MSG_GET) return Fail(TWCC_BADVALUE);
        // Before a frame exists bytesPerLine is 0, and 1 stands in. The sizes below do not fall
        // under one line: 2550 bytes per line give 2550, 1048576 and 65536, while a line of
        // 2000000 bytes gives that number for all three.
        const TW_UINT32 line = std::max<TW_UINT32>(m.frame.bytesPerLine, 1);
        setup->MinBufSize = line;
        setup->MaxBufSize = std::max(line, kLargestBlock);
        setup->Preferred = std::max(line, kPreferredBlock);
        return TWRC_SUCCESS;
      }
      case DAT_PENDINGXFERS:
        if (MSG != MSG_ENDXFER) return Fail(TWCC_BADPROTOCOL);
        return OnEndTransfer(static_cast<TW_PENDINGXFERS*>(pData));
      default: return Fail(TWCC_BADPROTOCOL);
    }
  }
  if (DG == DG_IMAGE && MSG == MSG_GET) {
    if (DAT == DAT_IMAGEINFO) return OnImageInfo(static_cast<TW_IMAGEINFO*>(pData));
    if (DAT == DAT_IMAGEMEMXFER) return OnImageMemXfer(static_cast<TW_IMAGEMEMXFER*>(pData));
  }
  return Fail(TWCC_BADPROTOCOL);
}

}  // namespace twain
