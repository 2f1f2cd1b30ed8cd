/*
 * Lists a CUPS server's print queues and sends documents to them as they are. A listing opens one
 * connection and turns each queue into a record, whose default mode is filled step by step from
 * what the queue reports. Starting a job connects, looks up and copies the queue, creates the job
 * and opens its document. The job object then takes over the connection, the queue's copy and its
 * details, because the document's bytes travel on that same connection. Finish or Cancel ends the
 * job, and whichever comes first decides.
 */
#include "platform/print/CupsPrintSystem.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>

namespace plat {

namespace {

// The server is looked up at each connection: the library keeps the first one it found.
http_t* Connect() {
  const char* server = getenv("CUPS_SERVER");
  // An empty CUPS_SERVER counts as unset. The connection below blocks, with a limit of 30000 ms
  // for making it.
  if (!server || !*server) server = cupsServer();
  return httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                      nullptr);
}

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

// The library frees a destination array by pointer and length, so the deleter carries the length.
struct DestsFree {
  int count = 0;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};
struct InfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfo = std::unique_ptr<cups_dinfo_t, InfoFree>;

// Rounds to the nearest tenth for sizes from 0 up: 21590 gives 2159 and 635 gives 64.
int Tenths(int hundredthsMm) { return (hundredthsMm + 5) / 10; }

std::string Option(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// The paper code is found from the rounded tenths; the hundredths are kept unrounded beside them.
PrintPaper PaperOf(const cups_size_t& size) {
  PrintPaper p;
  p.name = size.media;
  p.widthHmm = size.width;
  p.lengthHmm = size.length;
  p.leftHmm = size.left;
  p.topHmm = size.top;
  p.rightHmm = size.right;
  p.bottomHmm = size.bottom;
  p.width = Tenths(size.width);
  p.length = Tenths(size.length);
  p.left = Tenths(size.left);
  p.top = Tenths(size.top);
  p.right = Tenths(size.right);
  p.bottom = Tenths(size.bottom);
  p.code = PaperCodeForSize(p.width, p.length);
  return p;
}

PrintDestination Describe(http_t* http, cups_dest_t* dest) {
  PrintDestination d;
  d.names.device = dest->name;
  d.names.driver = Option(*dest, "printer-make-and-model");
  d.names.port = PortWithoutUser(Option(*dest, "device-uri"));
  d.names.isDefault = dest->is_default != 0;

  PrintMode& m = d.defaultMode;
  m.deviceName = d.names.device;
  m.driverVersion = 1;
  // The paper, source and quality bits are added further down, each together with its value, so
  // one of those bits left unset means no usable default was found.
  m.fields = DM_ORIENTATION | DM_COPIES | DM_COLLATE;
  m.orientation = DMORIENT_PORTRAIT;
  m.copies = 1;

  DestInfo info(cupsCopyDestInfo(http, dest));
  // Without details from the printer the record still goes back with its names and basic mode, but
  // with no papers, sources or resolutions.
  if (!info) return d;
  const unsigned flags = CUPS_MEDIA_FLAGS_DEFAULT;
  int count = cupsGetDestMediaCount(http, dest, info.get(), flags);
  for (int i = 0; i < count; ++i) {
    cups_size_t size;
    if (cupsGetDestMediaByIndex(http, dest, info.get(), i, flags, &size))
      d.papers.push_back(PaperOf(size));
  }
  // The destination's own default paper; the library's default falls back on the locale's.
  cups_size_t size;
  ipp_attribute_t* media = cupsFindDestDefault(http, dest, info.get(), CUPS_MEDIA);
  const char* mediaName = media ? ippGetString(media, 0, nullptr) : nullptr;
  // The lookups stop at the first one that fills size. If both fail, size is not read and the
  // paper bits stay unset.
  if ((mediaName && cupsGetDestMediaByName(http, dest, info.get(), mediaName, flags, &size)) ||
      cupsGetDestMediaDefault(http, dest, info.get(), flags, &size)) {
    PrintPaper p = PaperOf(size);
    m.fields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    m.paperName = p.name;
    m.paperSize = p.code;
    // The mode holds 16-bit lengths, so a paper longer than 3276.7 mm is capped rather than
    // wrapping to a negative number. The paper's own record keeps the full size.
    m.paperWidth = static_cast<int16_t>(std::min(p.width, 32767));
    m.paperLength = static_cast<int16_t>(std::min(p.length, 32767));
  }
  if (ipp_attribute_t* a = cupsFindDestSupported(http, dest, info.get(), CUPS_MEDIA_SOURCE))
    for (int i = 0, n = ippGetCount(a); i < n; ++i)
      if (const char* s = ippGetString(a, i, nullptr)) d.sources.emplace_back(s);
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info.get(), CUPS_MEDIA_SOURCE)) {
    const char* s = ippGetString(a, 0, nullptr);
    // The default source is taken over if the supported list has it, because the mode stores its
    // place there, counted from 1: "manual" in {"auto", "manual"} becomes 2.
    auto it = s ? std::find(d.sources.begin(), d.sources.end(), s) : d.sources.end();
    if (it != d.sources.end()) {
      m.fields |= DM_DEFAULTSOURCE;
      m.sourceName = *it;
      m.defaultSource = static_cast<int16_t>(it - d.sources.begin() + 1);
    }
  }
  // Values per centimetre become dots per inch, rounded: 118 gives (29972 + 50) / 100 = 300.
  auto dpi = [](ipp_attribute_t* a, int i) {
    int y;
    ipp_res_t units;
    int x = ippGetResolution(a, i, &y, &units);
    return units == IPP_RES_PER_CM ? (x * 254 + 50) / 100 : x;
  };
  if (ipp_attribute_t* a = cupsFindDestSupported(http, dest, info.get(), "printer-resolution"))
    for (int i = 0, n = ippGetCount(a); i < n; ++i) d.resolutions.push_back(dpi(a, i));
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info.get(), "printer-resolution")) {
    int r = dpi(a, 0);
    auto it = std::find(d.resolutions.begin(), d.resolutions.end(), r);
    // Moves the default to the front and keeps the order of the rest: {300, 600, 1200} with
    // default 600 becomes {600, 300, 1200}. The quality below and ResolutionFor both rely on the
    // front entry being the default.
    if (it != d.resolutions.end()) std::rotate(d.resolutions.begin(), it, it + 1);
  }
  if (!d.resolutions.empty()) {
    m.fields |= DM_PRINTQUALITY;
    m.printQuality = static_cast<int16_t>(std::min(d.resolutions.front(), 32767));
  }
  return d;
}

// An open document on a created job. It must be given the connection the document was started on,
// and it owns all it was given.
class CupsRawJob : public RawPrintJob {
 public:
  CupsRawJob(Http http, cups_dest_t* dests, int count, DestInfo info, int jobId)
      : http_(std::move(http)), dests_(dests, DestsFree{count}), info_(std::move(info)),
        jobId_(jobId) {}
  // Has no effect after Finish or an earlier Cancel, as both clear open_.
  ~CupsRawJob() override { Cancel(); }

  size_t Write(const void* data, size_t size) override {
    if (!open_) return 0;
    // An empty write leaves the job open, so a 0 returned here is no failure. In a chunked
    // transfer a chunk of length zero would mark the end of the body.
    if (size == 0) return 0;
    // Any other status ends the job: it is cancelled here, and later calls to Write and Finish
    // report 0 and false.
    if (cupsWriteRequestData(http_.get(), static_cast<const char*>(data), size) !=
        HTTP_STATUS_CONTINUE) {
      Cancel();
      return 0;
    }
    return size;
  }

  bool Finish() override {
    if (!open_) return false;
    // Cleared before the document is closed, so the destructor does not cancel a job that was
    // handed over.
    open_ = false;
    return cupsFinishDestDocument(http_.get(), dests_.get(), info_.get()) == IPP_STATUS_OK;
  }

  // The document's transfer is cut by closing its connection, then the job is cancelled on a
  // new one, so the scheduler never runs it.
  void Cancel() override {
    if (!open_) return;
    open_ = false;
    http_.reset();
    Http http(Connect());
    if (http) cupsCancelDestJob(http.get(), dests_.get(), jobId_);
  }

 private:
  // Null once the job has been cancelled.
  Http http_;
  std::unique_ptr<cups_dest_t, DestsFree> dests_;
  DestInfo info_;
  int jobId_;
  bool open_ = true;
};

}  // namespace

std::vector<PrintDestination> CupsPrintSystem::Destinations() {
  std::vector<PrintDestination> out;
  Http http(Connect());
  if (!http) return out;
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(http.get(), &dests);
  // The array must outlive the loop, since Describe reads from its entries; the records hold
  // copies of their strings.
  std::unique_ptr<cups_dest_t, DestsFree> keep(dests, DestsFree{count});
  // An entry with an instance is a saved set of options for a queue that has its own entry, so it
  // would show the same printer twice.
  for (int i = 0; i < count; ++i)
    if (!dests[i].instance) out.push_back(Describe(http.get(), &dests[i]));
  return out;
}

// Builds the whole list, asking each queue for its details, before comparing names; the match is
// exact.
std::optional<PrintDestination> CupsPrintSystem::Find(std::string_view name) {
  for (PrintDestination& d : Destinations())
    if (d.names.device == name) return std::move(d);
  return std::nullopt;
}

std::unique_ptr<RawPrintJob> CupsPrintSystem::StartJob(std::string_view destination,
                                                       std::string_view title,
                                                       std::string_view format,
                                                       std::string* error) {
  // Adds the library's last error text to the step that failed; a caller may pass no error string.
  auto fail = [&](const char* what) -> std::unique_ptr<RawPrintJob> {
    if (error) *error = std::string(what) + ": " + cupsLastErrorString();
    return nullptr;
  };
  Http http(Connect());
  if (!http) return fail("no connection to the print scheduler");
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(http.get(), &dests);
  std::unique_ptr<cups_dest_t, DestsFree> all(dests, DestsFree{count});
  std::string name(destination);
  cups_dest_t* found = cupsGetDest(name.c_str(), nullptr, count, dests);
  if (!found) return fail("no such printer");
  cups_dest_t* dest = nullptr;
  // found points into the full list, so the copy has to be made before that list is freed.
  int copied = cupsCopyDest(found, 0, &dest);
  all.reset();
  std::unique_ptr<cups_dest_t, DestsFree> own(dest, DestsFree{copied});
  if (!dest) return fail("no such printer");
  DestInfo info(cupsCopyDestInfo(http.get(), dest));
  if (!info) return fail("printer not reachable");
  std::string jobTitle(title);
  int jobId = 0;
  if (cupsCreateDestJob(http.get(), dest, info.get(), &jobId, jobTitle.c_str(), 0, nullptr) !=
      IPP_STATUS_OK)
    return fail("job not created");
  const std::string documentFormat(format);
  // The 1 marks this as the job's last document. HTTP_STATUS_CONTINUE means the server is ready
  // for the bytes that Write sends.
  if (cupsStartDestDocument(http.get(), dest, info.get(), jobId, jobTitle.c_str(),
                            documentFormat.c_str(), 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
    cupsCancelDestJob(http.get(), dest, jobId);
    return fail("document not started");
  }
  // The job frees the copy from here on, with the same count in its deleter.
  own.release();
  return std::make_unique<CupsRawJob>(std::move(http), dest, copied, std::move(info), jobId);
}

}  // namespace plat
