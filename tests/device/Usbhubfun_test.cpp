// The USB hub requests against the simulated machine: the two-call name replies with
// their faults, the connection information, descriptors from a connection, string and
// hub descriptors through a port, and the status names.
#include "device/Usbhubfun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Memutil.h"
#include "device/Clusbport.h"
#include "device/Devicefun.h"
#include "tests/device/Testcasename.h"
#include "tests/device/Usbscene.h"

namespace {

// Takes over a heap string: it copies the text and frees the original, so a test can compare by
// value. Null becomes "(null)", which keeps a missing name apart from an empty one.
std::string Take(char* text) {
  std::string s = text ? text : "(null)";
  MemFree(text);
  return s;
}

// Each test gets a fresh scene and two open handles: the controller answers for its driver key and
// root hub name, the hub for its ports. The machine logs the requests, so the tests can check the
// sizes asked for as well as the results.
class HubRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    controllerHandle = OpenDevice("HCD0");
    hubHandle = OpenDevice(UsbScene::PathOf(scene.hub, kSimGuidHub).c_str());
    ASSERT_NE(controllerHandle, INVALID_HANDLE_VALUE);
    ASSERT_NE(hubHandle, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    // Both handles are closed before the count, so a total above zero means that a request
    // function left a handle of its own open.
    CloseDevice(controllerHandle);
    CloseDevice(hubHandle);
    EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  }
  // The output sizes of the requests of one code, in order.
  std::vector<DWORD> OutputSizes(DWORD code) const {
    std::vector<DWORD> sizes;
    for (const clSimRequest& r : scene.machine.requests) {
      if (r.code == code) sizes.push_back(r.outputSize);
    }
    return sizes;
  }

  UsbScene scene;
  HANDLE controllerHandle = INVALID_HANDLE_VALUE;
  HANDLE hubHandle = INVALID_HANDLE_VALUE;
};

TEST_F(HubRequests, NamesComeInOneOrTwoCalls) {
  EXPECT_EQ(Take(GetHcdDriverKey(controllerHandle)), scene.controller->driverKey);
  EXPECT_EQ(OutputSizes(kIoctlGetHcdDriverKeyName), std::vector<DWORD>({512})) << "a short key fits the first reply";

  const std::string rootHubName = clSimMachine::RootHubName(scene.root);
  EXPECT_EQ(Take(GetRootHubName(controllerHandle)), rootHubName);
  // The reply is a 4-byte length, two bytes per character and a terminator: a name of 20
  // characters needs 4 + 2 * 21 = 46 bytes. The first request of 6 bytes holds the length and one
  // character, enough to learn the full size.
  const DWORD whole = static_cast<DWORD>(4 + 2 * (rootHubName.size() + 1));
  EXPECT_EQ(OutputSizes(kIoctlGetRootHubName), std::vector<DWORD>({6, whole}));

  EXPECT_EQ(Take(GetConnectionDriverKeyName(hubHandle, 3)), scene.device->driverKey);
  // The header is 8 bytes here, port number and length, so the first request has 8 + 2 = 10 bytes.
  const DWORD keyReply = static_cast<DWORD>(8 + 2 * (scene.device->driverKey.size() + 1));
  EXPECT_EQ(OutputSizes(kIoctlGetNodeConnectionDriverKeyName), std::vector<DWORD>({10, keyReply}));
  EXPECT_EQ(Take(GetConnectionDriverKeyName(hubHandle, 1)), "(null)") << "nothing on port 1";

  // A long controller key takes a second request of the size the first reported.
  scene.controller->driverKey = "{36FC9E60-C465-11CF-8056-444553540000}\\" + std::string(300, '7');
  EXPECT_EQ(Take(GetHcdDriverKey(controllerHandle)), scene.controller->driverKey);
  EXPECT_EQ(OutputSizes(kIoctlGetHcdDriverKeyName).back(), 4 + 2 * (scene.controller->driverKey.size() + 1));

  // A root hub that is gone: success with an empty name, which is no name.
  scene.machine.Unplug(scene.root);
  EXPECT_EQ(Take(GetRootHubName(controllerHandle)), "(null)");
  EXPECT_EQ(GetHcdDriverKey(INVALID_HANDLE_VALUE), nullptr);
  EXPECT_EQ(GetRootHubName(INVALID_HANDLE_VALUE), nullptr);
  EXPECT_EQ(GetConnectionDriverKeyName(INVALID_HANDLE_VALUE, 3), nullptr);
}

// Replies whose names end without a terminator, exactly at the end of what the driver
// returns: the name is read up to those bytes and no further.
TEST_F(HubRequests, NamesWithoutTerminatorAreReadOnlyAsFarAsReturned) {
  scene.controller->usb.unterminatedNames = true;
  // 254 characters fill the first 512-byte reply to its last byte.
  scene.controller->driverKey = std::string(254, 'K');
  EXPECT_EQ(Take(GetHcdDriverKey(controllerHandle)), scene.controller->driverKey);
  // Without a terminator the reply is complete at 4 + 2 * 254 = 512 bytes, so one request must do.
  EXPECT_EQ(OutputSizes(kIoctlGetHcdDriverKeyName), std::vector<DWORD>({512}));
  scene.controller->driverKey = std::string(300, 'L');
  EXPECT_EQ(Take(GetHcdDriverKey(controllerHandle)), scene.controller->driverKey);

  EXPECT_EQ(Take(GetRootHubName(controllerHandle)), clSimMachine::RootHubName(scene.root));
  scene.device->usb.unterminatedNames = true;
  EXPECT_EQ(Take(GetConnectionDriverKeyName(hubHandle, 3)), scene.device->driverKey);
}

TEST_F(HubRequests, ImpossibleReplyLengthsGiveNoName) {
  // The largest 32-bit length would wrap if anything were added to it, so it has to be refused
  // before it sizes a buffer.
  scene.controller->usb.reportedNameLength = 0xFFFFFFFFu;
  EXPECT_EQ(GetHcdDriverKey(controllerHandle), nullptr);
  EXPECT_EQ(GetRootHubName(controllerHandle), nullptr);
  EXPECT_EQ(OutputSizes(kIoctlGetRootHubName), std::vector<DWORD>({6})) << "no second request";
  scene.device->usb.reportedNameLength = 0xFFFFFFFEu;
  EXPECT_EQ(GetConnectionDriverKeyName(hubHandle, 3), nullptr);
  // A length that claims less than the header: the name is empty.
  scene.device->usb.reportedNameLength = 6;
  EXPECT_EQ(GetConnectionDriverKeyName(hubHandle, 3), nullptr);
  scene.machine.FindEndpoint("HCD0")->faults.failRequests = 1;
  scene.controller->usb.reportedNameLength = 0;
  EXPECT_EQ(GetHcdDriverKey(controllerHandle), nullptr);
}

TEST_F(HubRequests, ConnectionInformationOfAPort) {
  uint8_t info[kConnectionInfoSize];
  // The non-zero fill gives the check of the last byte its meaning: a zero there can only have
  // been written by the call.
  memset(info, 0xCD, sizeof(info));
  ASSERT_TRUE(GetConnectionInformation(hubHandle, 3, info, sizeof(info)));
  uint32_t index, status;
  memcpy(&index, info + kConnectionIndexAt, 4);
  memcpy(&status, info + kConnectionStatusAt, 4);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(status, kDeviceConnected);
  EXPECT_EQ(UsbWord(info + kConnectionAddressAt), scene.device->usb.address);
  EXPECT_EQ(UsbWord(info + kConnectionDescriptorAt + kDescriptorVendorAt), 0x152D);
  EXPECT_EQ(UsbWord(info + kConnectionDescriptorAt + kDescriptorProductAt), 0x2339);
  EXPECT_EQ(info[kConnectionIsHubAt], 0);
  EXPECT_EQ(info[kConnectionInfoSize - 1], 0) << "the buffer is zeroed before the request";

  // An empty port is still a successful request, and the status tells that nothing is there. Port
  // 9 lies beyond the hub's four ports, so there the request itself fails.
  ASSERT_TRUE(GetConnectionInformation(hubHandle, 2, info, sizeof(info)));
  memcpy(&status, info + kConnectionStatusAt, 4);
  EXPECT_EQ(status, kNoDeviceConnected);
  EXPECT_FALSE(GetConnectionInformation(hubHandle, 9, info, sizeof(info)));
  EXPECT_FALSE(GetConnectionInformation(hubHandle, 3, info, 34)) << "too small for the fixed part";
  EXPECT_FALSE(GetConnectionInformation(INVALID_HANDLE_VALUE, 3, info, sizeof(info)));
}

TEST_F(HubRequests, NodeInformationGivesTheHubDescriptor) {
  uint8_t* descriptor = GetNodeInformation(hubHandle);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor[1], kHubDescriptorType);
  EXPECT_EQ(descriptor[2], 4) << "bNbrPorts";
  MemFree(descriptor);
  EXPECT_EQ(GetNodeInformation(INVALID_HANDLE_VALUE), nullptr);
}

TEST_F(HubRequests, DescriptorsFromAConnection) {
  uint8_t buffer[64] = {};
  // 99 is neither the right count nor a size the 64-byte buffer has, so finding 18 afterwards
  // shows that the call stores the count itself.
  uint32_t length = 99;
  UsbSetupPacket device = MakeStringDescriptorRequest(0, 0, 18);
  // The string request serves as a template. The high byte of wValue is the descriptor type, here
  // 1, and the low byte the index, here 0.
  device.wValue = 0x0100;  // the device descriptor
  ASSERT_TRUE(GetDescriptorFromConnection(hubHandle, 3, &device, buffer, &length));
  EXPECT_EQ(length, 18u);
  EXPECT_EQ(buffer[1], 1);
  EXPECT_EQ(UsbWord(buffer + kDescriptorVendorAt), 0x152D);
  EXPECT_FALSE(GetDescriptorFromConnection(hubHandle, 3, nullptr, buffer, &length));
  EXPECT_EQ(length, 0u);
  const UsbSetupPacket missing = MakeStringDescriptorRequest(9, 0x0409, 64);
  EXPECT_FALSE(GetDescriptorFromConnection(hubHandle, 3, &missing, buffer, &length)) << "stalled";
}

// Comparing raw memory also shows that the packet has no padding. The 16-bit fields are
// little-endian: type 3 with index 2 is 0x0302 and lies in memory as 2, 3.
TEST(SetupPackets, AreTheDocumentedBytes) {
  const UsbSetupPacket s = MakeStringDescriptorRequest(2, 0x0409, 255);
  const uint8_t stringBytes[8] = {0x80, 6, 2, 3, 0x09, 0x04, 255, 0};
  EXPECT_EQ(memcmp(&s, stringBytes, 8), 0);
  const UsbSetupPacket h = MakeHubDescriptorRequest(71);
  const uint8_t hubBytes[8] = {0xA0, 6, 0, 0x29, 0, 0, 71, 0};
  EXPECT_EQ(memcmp(&h, hubBytes, 8), 0);
}

TEST(ConnectionStatusNames, NameEveryDocumentedStatus) {
  const char* const names[] = {"NoDeviceConnected",    "DeviceConnected",         "DeviceFailedEnumeration",
                               "DeviceGeneralFailure", "DeviceCausedOvercurrent", "DeviceNotEnoughPower",
                               "DeviceNotEnoughBandwidth", "", ""};  // values above 6 have no name
  for (uint32_t status = 0; status < 9; ++status) EXPECT_STREQ(ConnectionStatusName(status), names[status]) << status;
  EXPECT_STREQ(ConnectionStatusName(0xFFFFFFFFu), "");
}

// ---- String descriptors through a port ----

struct StringCase {
  const char* what;
  std::vector<uint8_t> answer;  // as the device sends it (empty: the device's own string)
  const char* text;             // null: no string
};

// A descriptor is a length byte, the type 3 and UTF-16 text, so length 8 gives (8 - 2) / 2 = 3
// characters, "JM3". Length 2 is a valid empty string. Lengths 0 and 1 do not cover the header, 7
// splits a character, and 40 claims more than the 8 bytes sent.
const StringCase kStringCases[] = {
    {"good", {}, "USB to ATA/ATAPI Bridge"},
    {"good raw", {8, 3, 'J', 0, 'M', 0, '3', 0}, "JM3"},
    {"empty string", {2, 3}, ""},
    {"odd length", {7, 3, 'J', 0, 'M', 0, '3'}, nullptr},
    {"wrong type", {8, 2, 'J', 0, 'M', 0, '3', 0}, nullptr},
    {"length 0", {0, 3, 'J', 0, 'M', 0}, nullptr},
    {"length 1", {1, 3}, nullptr},
    {"length beyond the bytes returned", {40, 3, 'J', 0, 'M', 0, '3', 0}, nullptr},
};

class StringDescriptor : public ::testing::TestWithParam<StringCase> {};

// The port a test reads the device's strings through: the external hub's port 3.
class HubPort3 : public clUsbPort {
 public:
  explicit HubPort3(const UsbScene& scene) : hub_(OpenDevice(UsbScene::PathOf(scene.hub, kSimGuidHub).c_str())) {
    SetNumber(3);
  }
  ~HubPort3() override { CloseDevice(hub_); }
  bool GetDescriptor(const UsbSetupPacket* setup, void* buffer, uint32_t* length) override {
    return GetDescriptorFromConnection(hub_, Number(), setup, buffer, length);
  }

 private:
  HANDLE hub_;
};

TEST_P(StringDescriptor, IsTakenOnlyWhenItsLengthAndTypeHold) {
  UsbScene scene;
  if (!GetParam().answer.empty()) scene.device->usb.rawStrings[2] = GetParam().answer;
  {
    // The block ends the port's life before the handle count, which would otherwise include the
    // port's hub handle.
    HubPort3 port(scene);
    char* text = GetUsbString(&port, 2);
    if (GetParam().text) {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, GetParam().text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    MemFree(text);
    EXPECT_EQ(GetUsbString(&port, 0), nullptr) << "index 0 is the language list";
    uint8_t descriptor[kStringDescriptorSize];
    memset(descriptor, 0xEE, sizeof(descriptor));
    // The scene's device has no string 5, so no answer fills the buffer and the zero at byte 200
    // must come from clearing it.
    GetStringDescriptor(&port, 5, 0x0409, descriptor);
    EXPECT_EQ(descriptor[200], 0) << "zeroed before the request";
  }
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, StringDescriptor, ::testing::ValuesIn(kStringCases), CaseName<StringCase>);

// ---- The hub descriptor read through a port (a hub that has no handle of its own) ----

class AnsweringPort : public clUsbPort {
 public:
  std::vector<uint8_t> answer;
  bool GetDescriptor(const UsbSetupPacket* setup, void* buffer, uint32_t* length) override {
    lastSetup = *setup;
    *length = static_cast<uint32_t>(answer.size());
    memcpy(buffer, answer.data(), answer.size());
    return true;
  }
  UsbSetupPacket lastSetup = {};
};

TEST(HubDescriptorThroughAPort, NeedsItsTypeAndALengthThatCameBack) {
  AnsweringPort port;
  port.answer = {9, 0x29, 4, 9, 0, 50, 100, 0, 0xFF};
  uint8_t* descriptor = GetHubDescriptor(&port);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor[2], 4);
  // The answer covers 9 bytes, so byte 70, the last of the 71 requested, is zero because the
  // buffer was cleared beforehand.
  EXPECT_EQ(descriptor[70], 0);
  MemFree(descriptor);
  EXPECT_EQ(port.lastSetup.bmRequestType, 0xA0);
  EXPECT_EQ(port.lastSetup.wValue, 0x2900);
  EXPECT_EQ(port.lastSetup.wLength, 71);
  port.answer[1] = 0x28;
  EXPECT_EQ(GetHubDescriptor(&port), nullptr) << "not a hub descriptor";
  port.answer[1] = 0x29;
  port.answer[0] = 12;
  EXPECT_EQ(GetHubDescriptor(&port), nullptr) << "bLength is not what came back";
  EXPECT_EQ(GetHubDescriptor(nullptr), nullptr);
  clUsbPort silent;
  EXPECT_EQ(GetHubDescriptor(&silent), nullptr);
}

}  // namespace
