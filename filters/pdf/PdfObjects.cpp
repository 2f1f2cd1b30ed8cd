/*
 * Builds PDF objects as trees and serialises them in PDF syntax. A parent owns its children and
 * writes them recursively through the virtual Write, while the simple values just put out text
 * made in their constructors. An indirect object needs its number before it is written, and
 * records its file position as writing begins, for the cross-reference table. Its stream is either
 * held in memory or, between WriteHead and WriteTail, sent to the output by the caller.
 * SetStreamData fills the first kind, compressing if asked.
 */
#include "filters/pdf/PdfObjects.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filters/include/imgfilter.h"

namespace flt {
namespace {

int Put(PdfOutput& out, const std::string& text, uint64_t* written) {
  if (!out.Write(text)) return FLT_ERR_WRITE;
  if (written) *written += text.size();
  return FLT_OK;
}

// An empty block skips the write, so the data pointer of an empty vector is not passed on. The
// count grows only after a successful write.
int Put(PdfOutput& out, const uint8_t* data, uint64_t n, uint64_t* written) {
  if (n && !out.Write(data, n)) return FLT_ERR_WRITE;
  if (written) *written += n;
  return FLT_OK;
}

std::string Format(const char* format, auto... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

CPDFObj::~CPDFObj() = default;

// Also prepares the opening line, such as "7 0 obj", so it must be called before the object is
// written.
void CPDFObj::SetNumber(int number) {
  number_ = number;
  header_ = Format("%d %d %s", number_, generation_, "obj\r");
}

void CPDFObj::SetValue(const std::string& text) { value_ = text; }

// The dictionary is made on the first item, so an object without items is written without one.
bool CPDFObj::AddItem(const char* key, CPDFObj* value) {
  if (!dictionary_) dictionary_ = std::make_unique<CPDFDic>();
  return dictionary_->Add(key, value);
}

// Call this once per object: the dictionary does not replace an item, so a second call would add
// another Length.
void CPDFObj::SetLength(uint64_t length) {
  AddItem("Length", new CPDFNumber(static_cast<int64_t>(length)));
  stream_ = std::make_unique<CPDFStream>(length, false);
}

void CPDFObj::SetLengthRef(const CPDFObj& holder) {
  AddItem("Length", new CPDFRefObj(holder));
  // A holder without a value yet gives 0. That number is only kept in the stream object; the file
  // gets the reference.
  const uint64_t length = holder.Value().empty() ? 0 : std::strtoull(holder.Value().c_str(), nullptr, 10);
  stream_ = std::make_unique<CPDFStream>(length, true);
}

void CPDFObj::DropContent() {
  dictionary_.reset();
  stream_.reset();
}

// Records where the object starts before its first byte goes out. A position that needs more than
// ten digits would not fit the cross-reference entry, so it ends the write.
int CPDFObj::BeginIndirect(PdfOutput& out, uint64_t* written) {
  position_ = out.Position();
  if (position_ > kPdfMaxPosition) return FLT_ERR_WRITE;
  if (int r = Put(out, header_, written)) return r;
  return dictionary_ ? dictionary_->Write(out, written) : FLT_OK;
}

int CPDFObj::Write(PdfOutput& out, uint64_t* written) {
  if (int r = BeginIndirect(out, written)) return r;
  if (stream_)
    if (int r = stream_->Write(out, written)) return r;
  if (!value_.empty())
    if (int r = Put(out, value_, written)) return r;
  return Put(out, "endobj\r\r", written);
}

// The caller writes the stream data itself between this and WriteTail, and the Length it supplies
// must count those bytes alone, without the line end before endstream.
int CPDFObj::WriteHead(PdfOutput& out, uint64_t* written) {
  if (int r = BeginIndirect(out, written)) return r;
  return stream_ ? stream_->WriteHead(out, written) : FLT_OK;
}

int CPDFObj::WriteTail(PdfOutput& out, uint64_t* written) {
  if (stream_)
    if (int r = stream_->WriteTail(out, written)) return r;
  return Put(out, "endobj\r\r", written);
}

int CPDFSimple::Write(PdfOutput& out, uint64_t* written) { return Put(out, value_, written); }

CPDFNumber::CPDFNumber(int64_t n) { value_ = Format("%" PRId64, n); }

CPDFLogic::CPDFLogic(int flag) { value_ = flag == 1 ? "true" : "false"; }

// Characters are copied without # escapes, so the name must not contain spaces or delimiters.
CPDFName::CPDFName(const char* name) { value_ = "/" + std::string(name, strnlen(name, kMaxLength)); }

// Brackets, backslashes and the listed control characters are escaped. The loop stops at 510
// characters or more: from 509, one escape gives 511, and the closing bracket brings it to the
// limit of 512.
CPDFString::CPDFString(const char* text, size_t length) {
  value_ = "(";
  for (size_t i = 0; i < length && text[i] != 0; ++i) {
    const char c = text[i];
    switch (c) {
      case '\n': value_ += "\\n"; break;
      case '\r': value_ += "\\r"; break;
      case '\t': value_ += "\\t"; break;
      case '\b': value_ += "\\b"; break;
      case '\f': value_ += "\\f"; break;
      case '(':
      case ')':
      case '\\':
        value_ += '\\';
        value_ += c;
        break;
      default: value_ += c;
    }
    // The written form has a fixed room; a longer text is cut where it would overflow it.
    if (value_.size() >= kMaxWritten - 2) break;
  }
  value_ += ")";
}

CPDFDate::CPDFDate(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  const long offset = local.tm_gmtoff;  // seconds east of UTC
  const char* sign = offset > 0 ? "+" : offset < 0 ? "-" : "Z";
  // The offset is split without its sign: 19800 seconds are 330 minutes, written as +05'30'. At
  // zero the sign is Z, followed by 00'00'.
  const long minutes = std::labs(offset) / 60;
  value_ = Format("(D:%s%s%02d'%02d')", stamp, sign, static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

// A target that has no number yet leaves the value empty and would write nothing, so number an
// object before referring to it.
CPDFRefObj::CPDFRefObj(int number, int generation) {
  if (number > 0 && generation >= 0) value_ = Format("%d %d R", number, generation);
}

// Ownership is taken first, so a refused element is deleted and the caller must not use it
// afterwards.
bool CPDFArray::Add(CPDFObj* element) {
  std::unique_ptr<CPDFObj> owned(element);
  if (elements_.size() >= capacity_) return false;
  elements_.push_back(std::move(owned));
  return true;
}

int CPDFArray::Write(PdfOutput& out, uint64_t* written) {
  if (int r = Put(out, "[", written)) return r;
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (i > 0)
      if (int r = Put(out, " ", written)) return r;
    if (int r = elements_[i]->Write(out, written)) return r;
  }
  return Put(out, "]\r", written);
}

int CPDFDicItem::Write(PdfOutput& out, uint64_t* written) {
  if (int r = key_->Write(out, written)) return r;
  if (int r = Put(out, " ", written)) return r;
  if (int r = item_->Write(out, written)) return r;
  return Put(out, "\r", written);
}

// Keys are not compared with earlier ones, so adding one twice writes it twice.
bool CPDFDic::Add(const char* key, CPDFObj* value) {
  std::unique_ptr<CPDFObj> owned(value);
  if (items_.size() >= kCapacity) return false;
  auto name = std::make_unique<CPDFName>(key);
  items_.push_back(std::make_unique<CPDFDicItem>(name.release(), owned.release()));
  return true;
}

int CPDFDic::Write(PdfOutput& out, uint64_t* written) {
  if (int r = Put(out, "<<\r", written)) return r;
  for (auto& item : items_)
    if (int r = item->Write(out, written)) return r;
  return Put(out, ">>\r", written);
}

CPDFStream::CPDFStream(uint64_t length, bool elsewhere) : length_(length), elsewhere_(elsewhere) {
  if (!elsewhere) data_.assign(length, 0);
}

int CPDFStream::Write(PdfOutput& out, uint64_t* written) {
  if (int r = Put(out, "stream\r\n", written)) return r;
  if (int r = Put(out, data_.data(), data_.size(), written)) return r;
  // The CR before the keyword is not part of the data and is not counted in Length.
  return Put(out, "\rendstream\r", written);
}

int CPDFStream::WriteHead(PdfOutput& out, uint64_t* written) { return Put(out, "stream\r\n", written); }

int CPDFStream::WriteTail(PdfOutput& out, uint64_t* written) { return Put(out, "\nendstream\r", written); }

// The object should have no stream or Length yet. Compression happens before the object is
// touched, so a false result leaves it unchanged.
bool SetStreamData(CPDFObj& object, const uint8_t* data, uint64_t length, int filter) {
  std::vector<uint8_t> packed;
  if (filter == kPdfFilterFlate) {
    // One pass without flushing, then the finish, into twice the input (with room for the
    // zlib frame of a tiny input).
    packed.resize(2 * length + 64);
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    int r = deflate(&z, Z_NO_FLUSH);
    if (r == Z_OK) r = deflate(&z, Z_FINISH);
    const uint64_t packedLength = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END) return false;
    packed.resize(packedLength);
    // From here data points into packed, which has to live until the copy below.
    data = packed.data();
    length = packedLength;
  }
  // Takes the length after compression, since Length describes the stored bytes, and allocates the
  // block that the copy fills.
  object.SetLength(length);
  if (filter == kPdfFilterFlate) object.AddItem("Filter", new CPDFName("FlateDecode"));
  if (filter == kPdfFilterDct) object.AddItem("Filter", new CPDFName("DCTDecode"));
  if (length) std::memcpy(object.Stream()->Data(), data, length);
  return true;
}

}  // namespace flt
