/*
 * Opens sessions against emulated scanners and checks what each one reports: model index, target,
 * reservation, status codes and the error for each way an open can fail. A test writes the device
 * list first, because Open finds its scanner there, and then builds a session for one transport.
 * After that it compares two sides: what the session answers, and what the emulated unit recorded
 * or was told to be. Waits run on the fixture's clock and are read back through clock_.
 */
#include <gtest/gtest.h>

#include <vector>

#include "emulator/EmulatorBackend.h"
#include "platform/core/Clock.h"
#include "scanner/session/Scanner.h"
#include "scanner/include/norvik32.h"
#include "tests/scanner/EmulatorFixture.h"

using nk::CScanner;

namespace {

constexpr BYTE kReserve = 0x16;
constexpr BYTE kRelease = 0x17;

class ScannerTest : public EmulatorFixture {};

}  // namespace

TEST_F(ScannerTest, OpensReservesAndReleases) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44jZ"));
  CScanner session(NK_INTERFACE_STI_USB);
  // The name is given in lower case: the match ignores case, and ModelText still gives the
  // spelling of the device.
  ASSERT_EQ(session.Open("rk877-44jz", 0), NK_OK);
  EXPECT_EQ(session.ModelIndex(), 25);
  EXPECT_EQ(session.TargetId(), 0);
  EXPECT_STREQ(session.VendorText(), "VELTRANE");
  EXPECT_STREQ(session.ModelText(), "RK877-44jZ");
  EXPECT_EQ(session.FirmwareVersion(), 0x0001);
  EXPECT_TRUE(Emulated()->Reserved());
  // One session holds one scanner: a second Open, even for the same model, answers busy until
  // Close.
  EXPECT_EQ(session.Open("RK877-44jZ", 0), NK_ERR_BUSY);

  session.Close();
  EXPECT_FALSE(session.IsOpen());
  EXPECT_FALSE(Emulated()->Reserved());
  EXPECT_TRUE(Contains(Emulated()->RecordedOpcodes(), kRelease));
  // The same session may open again.
  EXPECT_EQ(session.Open("RK877-44jZ", -1), NK_OK);
}

TEST_F(ScannerTest, ModelsWithoutReservationLeaveTheUnitFree) {
  devices_.Write(EmulatedDevices::Scanner("JK677-74", "usb", 0, "Ubo"));
  CScanner session(NK_INTERFACE_STI_USB);
  ASSERT_EQ(session.Open("JK677-74", 0), NK_OK);
  EXPECT_EQ(session.ModelIndex(), 57);
  session.Close();
  // Taken after Close, so the record covers the whole session: neither the open nor the close may
  // touch the reservation on index 57.
  const auto opcodes = Emulated()->RecordedOpcodes();
  EXPECT_FALSE(Contains(opcodes, kReserve));
  EXPECT_FALSE(Contains(opcodes, kRelease));
}

TEST_F(ScannerTest, AUnitReservedByAnotherHostIsBusy) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  CScanner session(NK_INTERFACE_STI_USB);
  // Connecting by hand makes the emulated unit exist before Open, so that it can already be held
  // by the other host when the session reaches it.
  backend_->Connect(plat::ParseStillImageDeviceFile(EmulatedDevices::Scanner("RK877-44"))[0]);
  Emulated()->SetReservedByOtherHost(true);
  EXPECT_EQ(session.Open("RK877-44", 0), NK_ERR_BUSY);
  EXPECT_FALSE(session.IsOpen());
  // A failed Open has to let go of the device again, or the next try would find the transport
  // still in use.
  EXPECT_FALSE(session.Transport()->IsSelected());
}

TEST_F(ScannerTest, ButtonNotificationsAreOffWhileOpen) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  std::unique_ptr<plat::StillImage> sti;
  ASSERT_EQ(plat::StillImage::Create(2, &sti), plat::kStiOk);
  CScanner session(NK_INTERFACE_STI_USB);
  ASSERT_EQ(session.Open("RK877-44", 0), NK_OK);
  // Starts as the opposite of what is expected, so false can only come from the call; the second
  // read then starts from false in the same way.
  bool on = true;
  sti->GetHwNotificationState("emulated-0", &on);
  EXPECT_FALSE(on);
  session.Close();
  sti->GetHwNotificationState("emulated-0", &on);
  EXPECT_TRUE(on);
}

TEST_F(ScannerTest, OpenResultsOfEachTransport) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  struct Case {
    int32_t interfaceNumber;
    const char* model;
    int32_t id;
    int32_t result;
  };
  // Three kinds of failure: an unknown name or an id such as 7 or -2 is a bad argument, a known
  // model that is not there is no scanner, and an interface without hardware has its own code. An
  // id of -1 is valid and means any id.
  const Case cases[] = {
      {NK_INTERFACE_STI_USB, "NOSUCH", 0, NK_ERR_ARGUMENT},
      {NK_INTERFACE_STI_USB, "RK877-44", 7, NK_ERR_ARGUMENT},
      {NK_INTERFACE_STI_USB, "RK877-44", -2, NK_ERR_ARGUMENT},
      {NK_INTERFACE_STI_USB, "RK377-44", 0, NK_ERR_NO_SCANNER},
      {NK_INTERFACE_STI_1394, "RK877-44", 0, NK_ERR_NO_SCANNER},
      {NK_INTERFACE_ASPI, "RK877-44", 0, NK_ERR_NO_ADAPTER},
      {NK_INTERFACE_SPTI, "RK877-44", 0, NK_ERR_NO_ADAPTER},
      {NK_INTERFACE_SHARING, "RK877-44", 0, NK_ERR_SHARING_PACKAGE},
  };
  for (const Case& c : cases) {
    CScanner session(c.interfaceNumber);
    EXPECT_EQ(session.Open(c.model, c.id), c.result) << c.interfaceNumber << " " << c.model;
    EXPECT_FALSE(session.IsOpen());
  }
  // No transport belongs to number 9. The constructor still gives a session, and the error comes
  // out of Open.
  CScanner noTransport(9);
  EXPECT_EQ(noTransport.Open("RK877-44", 0), NK_ERR_MEMORY);
}

TEST_F(ScannerTest, ThePartnerByteTellsTheTwinModelsApart) {
  devices_.Write(EmulatedDevices::Scanner("WK0777", "scsi", 2, "Veltrane"));
  CScanner session(NK_INTERFACE_STI_SCSI);
  // The twin is asked for first: the unit at id 2 is selected, found to be the other model and let
  // go, so the same session can open it next.
  EXPECT_EQ(session.Open("WK3777", -1), NK_ERR_NO_SCANNER);
  ASSERT_EQ(session.Open("WK0777", -1), NK_OK);
  EXPECT_EQ(session.ModelIndex(), 8);
  EXPECT_EQ(session.TargetId(), 2);
  EXPECT_EQ(session.PartnerByte(), 50);
  // A mismatch after a successful selection waits before the next try.
  EXPECT_GT(clock_.SleptMs(), 0u);
}

TEST_F(ScannerTest, StatusFromTheSense) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44GTY"));
  CScanner session(NK_INTERFACE_STI_USB);
  ASSERT_EQ(session.Open("RK877-44GTY", 0), NK_OK);
  EXPECT_EQ(session.ModelIndex(), 26);
  struct Case {
    emu::Sense sense;
    int32_t status;
  };
  // Key, ASC and ASCQ. Under ASC 0x80 the ASCQ picks the status: 3 is a jam, 1 and 2 are the
  // covers, 0 is plain not ready.
  const Case cases[] = {{{0x02, 0x80, 0x03}, NK_ERR_PAPER_JAM},   {{0x02, 0x80, 0x00}, NK_ERR_NOT_READY},
                        {{0x02, 0x80, 0x01}, NK_ERR_COVER_OPEN},  {{0x02, 0x80, 0x02}, NK_ERR_SECOND_COVER_OPEN},
                        {{0x02, 0x04, 0x01}, NK_ERR_WARMING_UP},  {{0x02, 0x3A, 0x00}, NK_ERR_NOT_READY},
                        {{0x06, 0x29, 0x00}, NK_ERR_NOT_READY}};
  for (const Case& c : cases) {
    Emulated()->SetCondition(c.sense);
    EXPECT_EQ(session.GetStatus(nullptr), c.status) << int(c.sense.asc) << " " << int(c.sense.ascq);
  }
  Emulated()->ClearCondition();
  EXPECT_EQ(session.GetStatus(nullptr), NK_OK);
}

TEST_F(ScannerTest, SenseToStatusByFamily) {
  // Two entries in one list, so both families are open at once, each through its own interface.
  devices_.Write(EmulatedDevices::Scanner("RK877-44") + EmulatedDevices::Scanner("WK377", "1394"));
  CScanner own(NK_INTERFACE_STI_USB);
  ASSERT_EQ(own.Open("RK877-44", 0), NK_OK);
  CScanner partner(NK_INTERFACE_STI_1394);
  ASSERT_EQ(partner.Open("WK377", 0), NK_OK);
  struct Case {
    WORD sense;
    int32_t own;
    int32_t partner;
  };
  // The word holds the ASC in its high byte and the ASCQ in its low byte, so 0x8003 is 80/03. The
  // own family tells the 80xx codes apart where the partner gives 15 for all four; the partner in
  // turn gives 24 where the own family gives 15.
  const Case cases[] = {{0x0000, 0, 0},   {0x0002, 16, 16}, {0x0400, 16, 16}, {0x3B09, 16, 16},
                        {0x3A00, 9, 9},   {0x8000, 14, 15}, {0x8001, 13, 15}, {0x8002, 25, 15},
                        {0x8003, 22, 15}, {0x0401, 15, 24}, {0x0800, 15, 24}, {0x2900, 15, 24},
                        {0x4004, 15, 24}, {0x1234, 15, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(own.SenseToStatus(c.sense), c.own) << c.sense;
    EXPECT_EQ(partner.SenseToStatus(c.sense), c.partner) << c.sense;
  }
}

TEST_F(ScannerTest, PartnerStatusDrainsTheSenseStack) {
  devices_.Write(EmulatedDevices::Scanner("WK377", "1394"));
  CScanner session(NK_INTERFACE_STI_1394);
  ASSERT_EQ(session.Open("WK377", 0), NK_OK);
  Emulated()->SetCondition({0x02, 0x04, 0x01});
  // Drops the commands of the open, so the comparison below sees GetStatus alone.
  Emulated()->ClearRecord();
  EXPECT_EQ(session.GetStatus(nullptr), NK_ERR_WARMING_UP);
  // TEST UNIT READY, then REQUEST SENSE until it reads clear.
  EXPECT_EQ(Emulated()->RecordedOpcodes(), (std::vector<BYTE>{0x00, 0x03, 0x03}));
}

TEST_F(ScannerTest, AScannerThatVanishesIsNotReadyAndClosesCleanly) {
  devices_.Write(EmulatedDevices::Scanner("RK877-44"));
  CScanner session(NK_INTERFACE_STI_USB);
  ASSERT_EQ(session.Open("RK877-44", 0), NK_OK);
  Emulated()->Vanish();
  EXPECT_EQ(session.GetStatus(nullptr), NK_ERR_NOT_READY);
  // Nothing answers the closing commands any more, yet the transport must still end up deselected.
  session.Close();
  EXPECT_FALSE(session.Transport()->IsSelected());
  // Gone from the device list as well: nothing to open.
  EXPECT_EQ(session.Open("RK877-44", 0), NK_ERR_NO_SCANNER);
}
