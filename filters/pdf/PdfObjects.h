#pragma once
// The objects of a PDF file as small trees built in memory and written straight into the file:
// lines inside objects end with CR alone, items and elements come out in the order they were added.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "filters/pdf/PdfOutput.h"

namespace flt {

class CPDFDic;
class CPDFStream;

// A building failure with its filter code, caught where a filter operation ends.
struct CPDFException {
  int code;
};

// Base of every object class, and itself the class of an indirect object.
class CPDFObj {
 public:
  CPDFObj() = default;
  virtual ~CPDFObj();
  CPDFObj(const CPDFObj&) = delete;
  CPDFObj& operator=(const CPDFObj&) = delete;

  // Deletes the object with its children.
  virtual void Release() { delete this; }
  // 0 or 102; `written` (may be null) receives the bytes written.
  virtual int Write(PdfOutput& out, uint64_t* written);
  // For an indirect object with a stream: everything up to the stream keyword, and its end.
  virtual int WriteHead(PdfOutput& out, uint64_t* written);
  virtual int WriteTail(PdfOutput& out, uint64_t* written);

  void SetNumber(int number);
  int Number() const { return number_; }
  int Generation() const { return generation_; }
  uint64_t Position() const { return position_; }
  // The content of an indirect object without dictionary (a number and CR).
  void SetValue(const std::string& text);
  const std::string& Value() const { return value_; }

  // False (nothing added, `value` deleted) when the dictionary is full.
  bool AddItem(const char* key, CPDFObj* value);
  CPDFDic* Dictionary() { return dictionary_.get(); }
  CPDFStream* Stream() { return stream_.get(); }
  // /Length with the number, and a zero-filled block of that length for the data.
  void SetLength(uint64_t length);
  // /Length as a reference to `holder`; the data are written elsewhere.
  void SetLengthRef(const CPDFObj& holder);
  // Drops dictionary and stream once the object is in the file: only its number and position
  // are needed after that.
  void DropContent();

 protected:
  std::string value_;

 private:
  int BeginIndirect(PdfOutput& out, uint64_t* written);

  int number_ = 0;
  int generation_ = 0;
  std::unique_ptr<CPDFDic> dictionary_;
  std::unique_ptr<CPDFStream> stream_;
  std::string header_;
  uint64_t position_ = 0;
};

// The simple values write their value text.
class CPDFSimple : public CPDFObj {
 public:
  int Write(PdfOutput& out, uint64_t* written) override;
};

class CPDFNumber final : public CPDFSimple {
 public:
  explicit CPDFNumber(int64_t n);
};

class CPDFLogic final : public CPDFSimple {
 public:
  explicit CPDFLogic(int flag);
};

class CPDFName final : public CPDFSimple {
 public:
  static constexpr size_t kMaxLength = 127;
  explicit CPDFName(const char* name);
};

class CPDFString final : public CPDFSimple {
 public:
  static constexpr size_t kMaxWritten = 512;
  // `length` bytes of `text`, or up to its terminator.
  CPDFString(const char* text, size_t length);
};

class CPDFDate final : public CPDFSimple {
 public:
  explicit CPDFDate(std::time_t t);
};

class CPDFRefObj final : public CPDFSimple {
 public:
  explicit CPDFRefObj(const CPDFObj& target) : CPDFRefObj(target.Number(), target.Generation()) {}
  CPDFRefObj(int number, int generation);
};

class CPDFArray final : public CPDFObj {
 public:
  static constexpr size_t kDefaultCapacity = 127;
  explicit CPDFArray(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  // False (nothing added, `element` deleted) when the array is full.
  bool Add(CPDFObj* element);
  size_t Count() const { return elements_.size(); }
  int Write(PdfOutput& out, uint64_t* written) override;

 private:
  size_t capacity_;
  std::vector<std::unique_ptr<CPDFObj>> elements_;
};

class CPDFDicItem final : public CPDFObj {
 public:
  CPDFDicItem(CPDFName* key, CPDFObj* value) : key_(key), item_(value) {}
  int Write(PdfOutput& out, uint64_t* written) override;

 private:
  std::unique_ptr<CPDFName> key_;
  std::unique_ptr<CPDFObj> item_;
};

class CPDFDic final : public CPDFObj {
 public:
  static constexpr size_t kCapacity = 63;
  // False (nothing added, `value` deleted) when the dictionary is full.
  bool Add(const char* key, CPDFObj* value);
  size_t Count() const { return items_.size(); }
  int Write(PdfOutput& out, uint64_t* written) override;

 private:
  std::vector<std::unique_ptr<CPDFDicItem>> items_;
};

class CPDFStream final : public CPDFObj {
 public:
  // With `elsewhere` the stream holds no data, only its length.
  CPDFStream(uint64_t length, bool elsewhere);
  uint8_t* Data() { return data_.data(); }
  uint64_t Length() const { return length_; }
  bool Elsewhere() const { return elsewhere_; }
  int Write(PdfOutput& out, uint64_t* written) override;
  int WriteHead(PdfOutput& out, uint64_t* written) override;
  int WriteTail(PdfOutput& out, uint64_t* written) override;

 private:
  std::vector<uint8_t> data_;
  uint64_t length_;
  bool elsewhere_;
};

// Stream filters of SetStreamData.
enum : int { kPdfFilterNone = 0, kPdfFilterFlate = 4, kPdfFilterDct = 7 };

// Gives `object` a stream with `data`: Flate compresses first (zlib level 9), adding /Filter
// /FlateDecode; DCT only names /DCTDecode. False when compression fails.
bool SetStreamData(CPDFObj& object, const uint8_t* data, uint64_t length, int filter);

// Positions a document may give its objects: the cross-reference table has ten digits.
constexpr uint64_t kPdfMaxPosition = 9999999999ULL;

}  // namespace flt
