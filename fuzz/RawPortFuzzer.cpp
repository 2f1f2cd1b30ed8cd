// The emulated scanner's command pipe under any sequence of host writes and reads, and its driver
// under any command record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "emulator/RawPort.h"

// Each step takes two bytes, an operation and a length, and some steps then take payload bytes. A
// new scanner and port serve each input, so no port state carries over between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto scanner = emu::CEmulatedScanner::ForModel("RK877-44jZ");
  emu::CRawPort port(std::shared_ptr<emu::CEmulatedScanner>(std::move(scanner)));
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t op = data[at++];
    const size_t n = data[at++] % 24;
    if (op % 3 == 0) {
      // The length may exceed what is left of the input, so it is cut to fit.
      const size_t take = std::min(n, size - at);
      port.WriteCommand(data + at, static_cast<DWORD>(take));
      at += take;
    } else if (op % 3 == 1) {
      // Up to 276 bytes, allocated at the exact size asked for; a length of 0 gives an empty
      // buffer.
      std::vector<BYTE> buffer(n * 12);
      DWORD length = static_cast<DWORD>(buffer.size());
      port.ReadCommand(buffer.data(), &length);
    } else {
      plat::StiScsiCommand record;
      // Bounded by the record's command field as well as by the remaining input, so the copy below
      // fits both.
      record.cdbLength = static_cast<BYTE>(std::min<size_t>({n, size - at, sizeof record.cdb}));
      std::memcpy(record.cdb, data + at, record.cdbLength);
      at += record.cdbLength;
      std::vector<BYTE> in(op % 200);
      record.inLength = static_cast<DWORD>(in.size());
      record.inBuffer = in.data();
      port.ExecuteRecord(record);
    }
  }
  return 0;
}
