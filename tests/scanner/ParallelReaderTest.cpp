// The reader thread and its ring, on an emulated scanner shared by the caller's transport and the
// reader's. These tests also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <functional>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "emulator/ImageFeed.h"
#include "scanner/session/LibraryState.h"
#include "scanner/parallel/RingBuffer.h"
#include "scanner/transport/StillImageToolKitEx.h"
#include "scanner/transport/ToolKit.h"
#include "scanner/include/norvik32.h"
#include "tests/scanner/EmulatorFixture.h"

using emu::CImageFeed;
using nk::CRingBuffer;
using nk::CStillImageToolKitEx;

namespace {

constexpr int32_t kLineBytes = 1000;
constexpr int32_t kMaxLines = 255;

WORD SenseCode(const BYTE* sense) { return static_cast<WORD>((sense[12] << 8) | sense[13]); }

bool IsEndOfDataSense(WORD sense) { return sense == 0x0002 || sense == 0x0400 || sense == 0x3B09; }

// Index of the first byte that is not the image's, or the size when all are.
size_t FirstWrongByte(const std::vector<BYTE>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != CImageFeed::PatternByte(i)) return i;
  }
  return data.size();
}

struct Consumed {
  std::vector<BYTE> data;
  std::vector<WORD> senses;
  int32_t failure = 0;
};

// Reads as the library's read path does: the buffer status, then whole lines (at most 255 a time),
// until the scanner shows no block and less than a line; a failure fetches the sense. It stops on
// a sense that is more than the end of the data, or after `stopAfter` bytes.
Consumed Consume(CStillImageToolKitEx& transport, uint64_t stopAfter, std::chrono::microseconds pause = {}) {
  Consumed out;
  std::vector<BYTE> lines(static_cast<size_t>(kLineBytes) * kMaxLines);
  auto takeSense = [&] {
    BYTE sense[14] = {};
    transport.RequestSense(sense, sizeof sense);
    out.senses.push_back(SenseCode(sense));
    return IsEndOfDataSense(SenseCode(sense));
  };
  for (int round = 0; out.data.size() < stopAfter; ++round) {
    BYTE status[12] = {};
    int32_t result = transport.GetDataBufferStatus(status, sizeof status);
    if (result == nk::kTkCheckCondition) {
      if (!takeSense()) break;
      continue;
    }
    if (result != nk::kTkOk) {
      out.failure = result;
      break;
    }
    const uint32_t available = (uint32_t{status[9]} << 16) | (uint32_t{status[10]} << 8) | status[11];
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(available / kLineBytes), kMaxLines);
    if (count == 0) {
      if ((status[3] & 1) == 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const int32_t bytes = count * kLineBytes;
    result = transport.Read(0, lines.data(), bytes, 0);
    if (result == nk::kTkCheckCondition) {
      if (!takeSense()) break;
      continue;
    }
    if (result != nk::kTkOk) {
      out.failure = result;
      break;
    }
    out.data.insert(out.data.end(), lines.begin(), lines.begin() + bytes);
    // The caller may send its own commands while the reader runs.
    if (round % 16 == 0 && transport.TestUnitReady() != nk::kTkOk) {
      out.failure = -1;
      break;
    }
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
  return out;
}

class ParallelReaderTest : public EmulatedScanners {
 protected:
  // A scanner of the newest family on USB, its image fed `perPoll` bytes a poll.
  // `script` arranges the feed before the reader thread starts, so that it cannot race ahead.
  void StartScan(uint64_t totalBytes, uint32_t perPoll, const std::function<void(CImageFeed&)>& script = {}) {
    scanner_ = Attach("RKQ847-75");
    feed_ = CImageFeed::Install(*scanner_, {totalBytes, perPoll});
    if (script) script(*feed_);
    ASSERT_GE(transport_.CountDevices(), 1);
    ASSERT_EQ(transport_.SelectDevice(0, 0), nk::kTkOk);
    transport_.EnableParallelRead(1);
    transport_.SetReaderLineBytes(kLineBytes);
    ASSERT_EQ(transport_.Scan(), nk::kTkOk);
  }
  // The caller's STOP: the reader ends, having sent STOP and CLEAR IMAGE itself.
  void StopScan() {
    EXPECT_EQ(transport_.Send(0, nullptr, 0, 0), nk::kTkOk);
    EXPECT_FALSE(transport_.Reader().IsRunning());
    EXPECT_EQ(feed_->Stops(), 1);
    EXPECT_EQ(feed_->Clears(), 1);
    EXPECT_FALSE(feed_->Scanning());
  }

  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  std::shared_ptr<CImageFeed> feed_;
  CStillImageToolKitEx transport_{NK_INTERFACE_STI_USB};
};

}  // namespace

TEST(RingBufferTest, StoresAndTakesAllOrNothingAcrossTheEnd) {
  CRingBuffer ring;
  EXPECT_FALSE(ring.Create(0));
  ASSERT_TRUE(ring.Create(10));
  const BYTE a[7] = {1, 2, 3, 4, 5, 6, 7};
  BYTE out[10] = {};
  EXPECT_EQ(ring.Put(a, 7), CRingBuffer::kDone);
  EXPECT_EQ(ring.Put(a, 4), CRingBuffer::kNotNow);  // only 3 free: nothing stored
  EXPECT_EQ(ring.GetCount(), 7u);
  EXPECT_EQ(ring.Get(out, 8), CRingBuffer::kNotNow);  // only 7 stored: nothing taken
  EXPECT_EQ(ring.Get(out, 5), CRingBuffer::kDone);
  EXPECT_EQ(ring.GetFree(), 8u);
  EXPECT_EQ(ring.Put(a, 7), CRingBuffer::kDone);  // wraps at the end
  EXPECT_EQ(ring.Get(out, 9), CRingBuffer::kDone);
  const BYTE expected[9] = {6, 7, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(std::memcmp(out, expected, 9), 0);
  EXPECT_EQ(ring.GetCount(), 0u);
  ring.Free();
  EXPECT_EQ(ring.GetSize(), 0u);
  EXPECT_EQ(ring.Put(a, 1), CRingBuffer::kNotNow);
}

TEST_F(ParallelReaderTest, AFastConsumerGetsEveryByteOnceInOrder) {
  const uint64_t total = 3217ull * kLineBytes;
  StartScan(total, 300000);
  const Consumed got = Consume(transport_, UINT64_MAX);
  EXPECT_EQ(got.failure, 0);
  EXPECT_TRUE(got.senses.empty());
  ASSERT_EQ(got.data.size(), total);
  EXPECT_EQ(FirstWrongByte(got.data), total);
  StopScan();
}

TEST_F(ParallelReaderTest, TheRawProtocolOfBothThreadsStaysInStep) {
  // Each command of the raw protocol is several exchanges on one pipe: the two threads' commands
  // must never interleave.
  nk::SetRawProtocolForTests(true);
  const uint64_t total = 2100ull * kLineBytes;
  StartScan(total, 250000);
  const Consumed got = Consume(transport_, UINT64_MAX);
  EXPECT_EQ(got.failure, 0);
  ASSERT_EQ(got.data.size(), total);
  EXPECT_EQ(FirstWrongByte(got.data), total);
  StopScan();
  nk::SetRawProtocolForTests(false);
}

TEST_F(ParallelReaderTest, ASlowConsumerBehindAFullRingGetsEveryByte) {
  // More than two rings' worth, produced faster than it is taken: the reader waits for room.
  const uint64_t total = 9100ull * kLineBytes;
  StartScan(total, 1000000);
  const Consumed got = Consume(transport_, UINT64_MAX, std::chrono::microseconds(1500));
  EXPECT_EQ(got.failure, 0);
  ASSERT_EQ(got.data.size(), total);
  EXPECT_EQ(FirstWrongByte(got.data), total);
  StopScan();
}

TEST_F(ParallelReaderTest, StoppingMidwayEndsTheReaderCleanly) {
  StartScan(40000ull * kLineBytes, 500000);
  const Consumed got = Consume(transport_, 2000000);
  EXPECT_GE(got.data.size(), 2000000u);
  EXPECT_EQ(FirstWrongByte(got.data), got.data.size());
  // CLEAR IMAGE during the scan is answered without a command.
  EXPECT_EQ(transport_.Send(2, nullptr, 0, 0), nk::kTkOk);
  EXPECT_EQ(feed_->Clears(), 0);
  StopScan();
  EXPECT_LT(feed_->Delivered(), 40000ull * kLineBytes);
}

TEST_F(ParallelReaderTest, StoppingWhileTheRingIsFullEndsTheReader) {
  StartScan(20000ull * kLineBytes, 2000000);
  // Nobody reads: wait until the ring holds most of its 4 MB and the reader waits for room.
  for (int i = 0; i < 5000; ++i) {
    BYTE status[12] = {};
    ASSERT_EQ(transport_.GetDataBufferStatus(status, sizeof status), nk::kTkOk);
    if (((uint32_t{status[9]} << 16) | (uint32_t{status[10]} << 8) | status[11]) >= 4000000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  StopScan();
}

TEST_F(ParallelReaderTest, AnEndOfDataSenseOnAReadEndsTheImage) {
  StartScan(6000ull * kLineBytes, 700000,
            [](CImageFeed& feed) { feed.EndWithSenseAt(2500ull * kLineBytes, {0x02, 0x3B, 0x09}); });
  const Consumed got = Consume(transport_, UINT64_MAX);
  EXPECT_EQ(got.failure, 0);
  // The failed read brought nothing; what came before arrives whole and in order.
  EXPECT_EQ(got.senses, std::vector<WORD>{0x3B09});
  EXPECT_EQ(got.data.size(), feed_->Delivered());
  EXPECT_LE(got.data.size(), 2500ull * kLineBytes);
  EXPECT_EQ(FirstWrongByte(got.data), got.data.size());
  StopScan();
}

TEST_F(ParallelReaderTest, AReadErrorReachesTheCallerWithItsSense) {
  StartScan(6000ull * kLineBytes, 700000,
            [](CImageFeed& feed) { feed.EndWithSenseAt(3000ull * kLineBytes, {0x04, 0x44, 0x00}); });
  const Consumed got = Consume(transport_, UINT64_MAX);
  EXPECT_EQ(got.senses, std::vector<WORD>{0x4400});
  EXPECT_EQ(got.data.size(), feed_->Delivered());
  EXPECT_EQ(FirstWrongByte(got.data), got.data.size());
  StopScan();
}

TEST_F(ParallelReaderTest, AReaderThatCannotReachTheDeviceReportsIt) {
  scanner_ = Attach("RKQ847-75");
  feed_ = CImageFeed::Install(*scanner_, {1000000, 1000});
  // The scanner goes away as the scan starts, before the reader takes it over.
  scanner_->SetHandler(0x1B, [](emu::CEmulatedScanner& s, const emu::Command&) {
    s.Vanish();
    return emu::Reply::Good();
  });
  ASSERT_GE(transport_.CountDevices(), 1);
  ASSERT_EQ(transport_.SelectDevice(0, 0), nk::kTkOk);
  transport_.EnableParallelRead(1);
  transport_.SetReaderLineBytes(kLineBytes);
  ASSERT_EQ(transport_.Scan(), nk::kTkOk);
  BYTE status[12] = {};
  int32_t result = nk::kTkOk;
  for (int i = 0; i < 5000 && result == nk::kTkOk; ++i) {
    result = transport_.GetDataBufferStatus(status, sizeof status);
    if (result == nk::kTkOk) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(result, nk::kTkCheckCondition);
  BYTE sense[14] = {};
  EXPECT_EQ(transport_.RequestSense(sense, sizeof sense), nk::kTkOk);
  EXPECT_EQ(SenseCode(sense), 0x8003);
  EXPECT_EQ(transport_.Send(0, nullptr, 0, 0), nk::kTkOk);
}

TEST_F(ParallelReaderTest, ACallerThatWaitsTooLongForDataGetsAFailure) {
  plat::ManualClock clock;
  plat::ScopedClock useClock(clock);
  StartScan(1000000, 0);
  std::vector<BYTE> buffer(kLineBytes);
  EXPECT_EQ(transport_.Read(0, buffer.data(), kLineBytes, 0), nk::kTkFailure);
  BYTE sense[14] = {};
  EXPECT_EQ(transport_.RequestSense(sense, sizeof sense), nk::kTkOk);
  EXPECT_EQ(sense[2], 0);
  EXPECT_EQ(SenseCode(sense), 0x8003);
  // A status buffer too short for the answer is refused.
  EXPECT_EQ(transport_.GetDataBufferStatus(sense, 8), nk::kTkFailure);
  EXPECT_EQ(transport_.Send(0, nullptr, 0, 0), nk::kTkOk);
}

TEST_F(ParallelReaderTest, ALineLongerThanAChunkStartsNoReader) {
  scanner_ = Attach("RKQ847-75");
  feed_ = CImageFeed::Install(*scanner_, {1000000, 1000});
  ASSERT_GE(transport_.CountDevices(), 1);
  ASSERT_EQ(transport_.SelectDevice(0, 0), nk::kTkOk);
  transport_.EnableParallelRead(1);
  transport_.SetReaderLineBytes(nk::CProcessDivider::kChunkBytes + 1);
  EXPECT_EQ(transport_.Scan(), nk::kTkNotAvailable);
  EXPECT_FALSE(transport_.Reader().IsRunning());
}

TEST_F(ParallelReaderTest, WithoutParallelModeCommandsGoToTheDevice) {
  scanner_ = Attach("RKQ847-75");
  feed_ = CImageFeed::Install(*scanner_, {10ull * kLineBytes, 100000});
  ASSERT_GE(transport_.CountDevices(), 1);
  ASSERT_EQ(transport_.SelectDevice(0, 0), nk::kTkOk);
  ASSERT_EQ(transport_.Scan(), nk::kTkOk);
  EXPECT_FALSE(transport_.Reader().IsRunning());
  BYTE status[12] = {};
  ASSERT_EQ(transport_.GetDataBufferStatus(status, sizeof status), nk::kTkOk);
  std::vector<BYTE> buffer(10 * kLineBytes);
  ASSERT_EQ(transport_.Read(0, buffer.data(), 10 * kLineBytes, 0), nk::kTkOk);
  EXPECT_EQ(FirstWrongByte(buffer), buffer.size());
  EXPECT_EQ(transport_.Send(2, nullptr, 0, 0), nk::kTkOk);
  EXPECT_EQ(feed_->Clears(), 1);
}

TEST_F(ParallelReaderTest, RepeatedScansStartAndStopCleanly) {
  scanner_ = Attach("RKQ847-75");
  feed_ = CImageFeed::Install(*scanner_, {400ull * kLineBytes, 60000});
  ASSERT_GE(transport_.CountDevices(), 1);
  ASSERT_EQ(transport_.SelectDevice(0, 0), nk::kTkOk);
  transport_.EnableParallelRead(1);
  transport_.SetReaderLineBytes(kLineBytes);
  for (int scan = 0; scan < 8; ++scan) {
    SCOPED_TRACE(scan);
    ASSERT_EQ(transport_.Scan(), nk::kTkOk);
    // Stop anywhere: before the first line, in the middle, after the end.
    const Consumed got = Consume(transport_, static_cast<uint64_t>(scan) * 60 * kLineBytes);
    EXPECT_EQ(FirstWrongByte(got.data), got.data.size());
    EXPECT_EQ(transport_.Send(0, nullptr, 0, 0), nk::kTkOk);
    EXPECT_FALSE(transport_.Reader().IsRunning());
    EXPECT_EQ(feed_->Stops(), scan + 1);
  }
}
