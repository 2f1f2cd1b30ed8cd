// The PDF object model: the exact bytes of every object class, the limits of dictionaries and
// arrays, dates in several time zones, and Flate stream data.

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "filters/pdf/PdfObjects.h"
#include "tests/filters/pdf/PdfTestUtil.h"

namespace flt::test {
namespace {

// What an object writes, and the byte count it reports.
std::string Written(CPDFObj& o, uint64_t* count = nullptr) {
  // The output reaches this vector through the backend's pointer, so the vector is declared first
  // and outlives it.
  std::vector<uint8_t> bytes;
  PdfOutput out(std::make_unique<PdfMemoryBackend>(&bytes));
  uint64_t n = 0;
  EXPECT_EQ(o.Write(out, &n), 0);
  // Output is buffered: without the flush the vector could still lack bytes that Write has already
  // accepted and counted.
  EXPECT_TRUE(out.Flush());
  if (count) *count = n;
  return std::string(bytes.begin(), bytes.end());
}

TEST(PdfObjects, SimpleValuesWriteTheirText) {
  // Only 1 writes as true; 2 gives false. The number after a string's text caps its length, so
  // "abcdef" with 3 becomes (abc). A reference with object number 0 or a negative generation
  // writes nothing and must report a count of 0.
  struct Case {
    CPDFObj* object;
    const char* text;
  } cases[] = {
      {new CPDFNumber(-12), "-12"},
      {new CPDFNumber(4294967296LL), "4294967296"},
      {new CPDFLogic(1), "true"},
      {new CPDFLogic(0), "false"},
      {new CPDFLogic(2), "false"},
      {new CPDFName("FlateDecode"), "/FlateDecode"},
      {new CPDFString("a(b)\\c", 16), "(a\\(b\\)\\\\c)"},
      {new CPDFString("x\n\r\t\b\fy", 16), "(x\\n\\r\\t\\b\\fy)"},
      {new CPDFString("abcdef", 3), "(abc)"},
      {new CPDFRefObj(7, 0), "7 0 R"},
      {new CPDFRefObj(0, 0), ""},
      {new CPDFRefObj(3, -1), ""},
  };
  for (auto& c : cases) {
    uint64_t n = 0;
    EXPECT_EQ(Written(*c.object, &n), c.text);
    EXPECT_EQ(n, std::strlen(c.text));
    // The table holds plain pointers to heap objects, so each one is released here once its text
    // and count are checked.
    c.object->Release();
  }
  // An object that was never given a number cannot be referred to: the reference built from it
  // stays empty, as with number 0 above.
  CPDFObj unnumbered;
  CPDFRefObj toNothing(unnumbered);
  EXPECT_EQ(Written(toNothing), "");
}

// Entries come out in the order they were added. Lines end with a lone CR, and a second CR after
// endobj separates the object from the next.
TEST(PdfObjects, IndirectObjectWithDictionary) {
  CPDFObj o;
  o.SetNumber(1);
  o.AddItem("Type", new CPDFName("Outlines"));
  o.AddItem("Count", new CPDFNumber(0));
  EXPECT_EQ(Written(o), "1 0 obj\r<<\r/Type /Outlines\r/Count 0\r>>\rendobj\r\r");
}

TEST(PdfObjects, NestedValuesEndWithTwoLineEnds) {
  CPDFObj o;
  o.SetNumber(4);
  // The array joins its object while still empty and is filled afterwards through the kept
  // pointer. The object holds the array itself, so later additions appear in the output.
  auto* box = new CPDFArray;
  o.AddItem("MediaBox", box);
  for (int v : {0, 0, 720, 1080}) box->Add(new CPDFNumber(v));
  auto* parms = new CPDFDic;
  o.AddItem("DecodeParms", parms);
  parms->Add("K", new CPDFNumber(-1));
  EXPECT_EQ(Written(o), "4 0 obj\r<<\r/MediaBox [0 0 720 1080]\r\r/DecodeParms <<\r/K -1\r>>\r\r>>\rendobj\r\r");
}

TEST(PdfObjects, HolderAndStreamForms) {
  CPDFObj holder;
  holder.SetNumber(5);
  // The text becomes the whole body of the object, its own CR included; the object then serves as
  // the holder of a stream's length.
  holder.SetValue("1234\r");
  EXPECT_EQ(Written(holder), "5 0 obj\r1234\rendobj\r\r");

  CPDFObj content;
  content.SetNumber(8);
  const std::string text = "q\rQ";
  // The Length of 3 covers q, CR and Q only. The CR written before endstream is not counted, while
  // the stream keyword is followed by CR LF.
  ASSERT_TRUE(SetStreamData(content, reinterpret_cast<const uint8_t*>(text.data()), text.size(), kPdfFilterNone));
  EXPECT_EQ(Written(content), "8 0 obj\r<<\r/Length 3\r>>\rstream\r\nq\rQ\rendstream\rendobj\r\r");

  // A stream written elsewhere: head and tail only, its length from the holder.
  CPDFObj image;
  image.SetNumber(7);
  image.SetLengthRef(holder);
  EXPECT_EQ(image.Stream()->Length(), 1234u);
  EXPECT_TRUE(image.Stream()->Elsewhere());
  std::vector<uint8_t> bytes;
  PdfOutput out(std::make_unique<PdfMemoryBackend>(&bytes));
  // Two bytes go out first so that the recorded position, 2, differs from 0 and shows where the
  // object's head began.
  ASSERT_TRUE(out.Write("xx"));
  uint64_t n = 0;
  EXPECT_EQ(image.WriteHead(out, &n), 0);
  EXPECT_EQ(image.Position(), 2u);
  // Four bytes stand in for the stream, though the holder says 1234: head and tail are written
  // without comparing the length to what passes between them.
  ASSERT_TRUE(out.Write("DATA"));
  EXPECT_EQ(image.WriteTail(out, &n), 0);
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "xx7 0 obj\r<<\r/Length 5 0 R\r>>\rstream\r\nDATA\nendstream\rendobj\r\r");
}

TEST(PdfObjects, LimitsRefuseSilently) {
  CPDFArray array;
  // An array made without a size takes 127 items, 0 to 126; the 128th is refused and the text
  // still ends with 126.
  for (int i = 0; i < 127; ++i) EXPECT_TRUE(array.Add(new CPDFNumber(i)));
  EXPECT_FALSE(array.Add(new CPDFNumber(127)));
  EXPECT_EQ(array.Count(), 127u);
  const std::string text = Written(array);
  EXPECT_EQ(text.substr(text.size() - 6), " 126]\r");

  // A size given to the constructor replaces the default limit, and here too the first item beyond
  // it is refused.
  CPDFArray kids(1024);
  for (int i = 0; i < 1024; ++i) EXPECT_TRUE(kids.Add(new CPDFRefObj(i + 1, 0)));
  EXPECT_FALSE(kids.Add(new CPDFRefObj(2000, 0)));

  CPDFDic dic;
  // Equal keys are neither merged nor refused: 63 entries named K count as 63, and the limit stops
  // the 64th.
  for (int i = 0; i < 63; ++i) EXPECT_TRUE(dic.Add("K", new CPDFNumber(i)));
  EXPECT_FALSE(dic.Add("K", new CPDFNumber(63)));
  EXPECT_EQ(dic.Count(), 63u);
}

// Sets the process-wide time zone for one scope and puts the earlier state back, including the
// case where TZ was not set at all.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(PdfObjects, DatesCarryTheLocalOffset) {
  const std::time_t t = 1710000000;  // 2024-03-09 16:00:00 UTC
  // POSIX zone strings count hours west of Greenwich as positive, the reverse of the offset in the
  // date. So 3:30 means 16:00 UTC is 12:30 local time, written as -03'30'.
  struct Case {
    const char* tz;
    const char* text;
  } cases[] = {
      {"UTC0", "(D:20240309160000Z00'00')"},
      {"<-0330>3:30", "(D:20240309123000-03'30')"},
      // 16:00 UTC on the 9th is 01:00 on the 10th nine hours ahead.
      {"<+09>-9", "(D:20240310010000+09'00')"},
  };
  for (const auto& c : cases) {
    TimeZone zone(c.tz);
    CPDFDate date(t);
    EXPECT_EQ(Written(date), c.text) << c.tz;
  }
}

TEST(PdfObjects, FlateStreamDataInflatesToTheInput) {
  // The bytes step by 7 modulo 256 and repeat after 256 entries, so the input takes every byte
  // value three times and still compresses.
  Bytes data(768);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  CPDFObj o;
  o.SetNumber(5);
  ASSERT_TRUE(SetStreamData(o, data.data(), data.size(), kPdfFilterFlate));
  PdfFileView view;
  view.bytes = Written(o);
  // A single object has no cross-reference table to parse, so its offset is entered by hand; it
  // starts at byte 0.
  view.offsets[5] = 0;
  EXPECT_NE(view.bytes.find("<<\r/Length "), std::string::npos);
  EXPECT_NE(view.bytes.find("\r/Filter /FlateDecode\r>>\r"), std::string::npos);
  Bytes back;
  ASSERT_TRUE(Inflate(PdfStream(view, 5), &back));
  EXPECT_EQ(back, data);
}

TEST(PdfObjects, WriteFailuresAre102) {
  std::vector<uint8_t> bytes;
  // The backend is limited to 3 bytes, fewer than the object needs.
  PdfOutput out(std::make_unique<PdfMemoryBackend>(&bytes, 3));
  CPDFObj o;
  o.SetNumber(9);
  o.AddItem("Type", new CPDFName("Page"));
  // The buffer takes the bytes; the failure shows when they go out.
  EXPECT_EQ(o.Write(out, nullptr), 0);
  EXPECT_FALSE(out.Flush());
  // The failed flush sticks to the output: the next write reports it at once, even though the
  // buffer could take the bytes.
  EXPECT_EQ(o.Write(out, nullptr), FLT_ERR_WRITE);
}

// Takes every byte and keeps none: a document far beyond the table's ten digits.
class NullBackend final : public PdfBackend {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
  bool Seek(uint64_t) override { return true; }
  bool Commit() override { return true; }
  void Abandon() override {}
};

TEST(PdfObjects, ObjectsPastTenDigitPositionsAre102) {
  PdfOutput out(std::make_unique<NullBackend>());
  CPDFObj o;
  o.SetNumber(3);
  // Seeking moves the position without writing anything. An object that starts exactly at the
  // maximum is still accepted; the next one starts beyond it and is refused.
  ASSERT_TRUE(out.Seek(kPdfMaxPosition));
  EXPECT_EQ(o.Write(out, nullptr), 0);
  EXPECT_EQ(o.Position(), kPdfMaxPosition);
  EXPECT_EQ(o.Write(out, nullptr), FLT_ERR_WRITE);
  EXPECT_EQ(o.WriteHead(out, nullptr), FLT_ERR_WRITE);
}

}  // namespace
}  // namespace flt::test
