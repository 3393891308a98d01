// HID devices against the simulated machine: the HID.DLL binding, what a HID reads when
// it is found, HIDs that refuse the open or fail a read, the list without HID.DLL, and
// linking to the USB device a HID hangs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "device/Clusbdevice.h"
#include "device/Clwinhid.h"
#include "device/Clwinhidlist.h"
#include "device/Hidfun.h"
#include "device/Tclwinmessage.h"
#include "tests/device/Testcasename.h"
#include "tests/device/Usbscene.h"

namespace {

// The opens of the HIDs' device paths (upper case, as the model keeps them; the
// presence test of the enumeration opens the interface path as Windows gave it).
struct OpenSpy {
  struct Open {
    std::string name;
    DWORD access, share, flags;
  };
  // The log is one static vector shared by the whole test program, so a test has to clear it
  // before it counts opens.
  static std::vector<Open>& Log() {
    static std::vector<Open> log;
    return log;
  }
  // Holds the entry that was in the API table before the spy. It must be set before the spy goes
  // in: otherwise the spy would call a null pointer, or itself.
  static HANDLE(WINAPI* real)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  static HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE templateFile) {
    // The null check comes first because neither strstr nor std::string takes a null pointer. The
    // search is case-sensitive, which is what keeps the differently written interface paths out of
    // the log.
    if (name && strstr(name, "HID#")) Log().push_back({name, access, share, flags});
    return real(name, access, share, security, disposition, flags, templateFile);
  }
};
HANDLE(WINAPI* OpenSpy::real)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = nullptr;

class Hids : public ::testing::Test {
 protected:
  // TearDown runs before the members are destroyed, so handles and preparsed data must already be
  // given back while the list and its HIDs still exist, not merely by their destructors.
  void TearDown() override {
    EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
    EXPECT_EQ(scene.machine.OutstandingPreparsedData(), 0) << "every preparsed block is given back";
  }
  // Null when the list has no HID of that device node; the tests check this where they depend on
  // it.
  clWinHid* Find(const clSimHid* hid) { return static_cast<clWinHid*>(list->FindByDevNode(hid->node->devInst)); }
  // A USB device object standing for a node of the machine.
  static void Stand(clUsbDevice& device, const clSimNode* node) {
    device.SetDevNode(node->devInst);
    device.SetRemoved(0);
  }

  UsbScene scene;
  // Held by pointer so that a test can destroy the list early and look at what the machine has
  // left. Declared after the scene, it is otherwise destroyed before it.
  std::unique_ptr<clWinHidList> list{new clWinHidList()};
};

TEST_F(Hids, ListFindsEveryHidAndReadsIdsAndReportLengths) {
  // The two lengths are set before the list enumerates, since a HID reads them when it is found.
  // They differ from each other, so swapped input and output would show.
  scene.mouse->inputReportLength = 5;
  scene.mouse->outputReportLength = 0;
  OpenSpy::Log().clear();
  OpenSpy::real = DeviceApi.CreateFileA;
  clScopedOverride<decltype(DeviceApi.CreateFileA)> spy(DeviceApi.CreateFileA, &OpenSpy::CreateFileA);
  ASSERT_TRUE(list->HasInterfaceClass());
  EXPECT_TRUE(IsEqualGUID(list->InterfaceClass(), kSimGuidHid));
  EXPECT_EQ(list->Kind(), kKindHid);
  EXPECT_STREQ(list->GetName(), "HID List");
  list->Enumerate();
  // The second enumeration must find the same two HIDs again without adding or reading them anew;
  // the counts of calls and opens below rely on it.
  list->Enumerate();
  ASSERT_EQ(list->Count(), 2);
  clWinHid* hid = Find(scene.hid);
  clWinHid* mouse = Find(scene.mouse);
  ASSERT_TRUE(hid && mouse);
  EXPECT_EQ(hid->VendorId(), 0x152D);
  EXPECT_EQ(hid->ProductId(), 0x2339);
  EXPECT_EQ(hid->InputReportLength(), 9);
  EXPECT_EQ(hid->OutputReportLength(), 9);
  EXPECT_EQ(mouse->VendorId(), 0x046D);
  EXPECT_EQ(mouse->InputReportLength(), 5);
  EXPECT_EQ(mouse->OutputReportLength(), 0);
  EXPECT_STREQ(hid->GetFriendlyName(), "HID-compliant device");
  EXPECT_STREQ(hid->GetDriverKey(), scene.hid->node->driverKey.c_str());
  EXPECT_EQ(hid->GetUsbDevice(), nullptr);
  // Read once each, the preparsed data given back.
  const std::vector<std::string>& calls = scene.machine.hidCalls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "HidD_GetAttributes " + scene.hid->Name()), 1);
  // Two frees for two HIDs: one block each, although the list was enumerated twice.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "HidD_FreePreparsedData"), 2);
  // Each HID is opened once to read it: for reading and writing, shared, overlapped.
  ASSERT_EQ(OpenSpy::Log().size(), 2u);
  for (const OpenSpy::Open& open : OpenSpy::Log()) {
    EXPECT_EQ(open.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE)) << open.name;
    EXPECT_EQ(open.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(open.flags, static_cast<DWORD>(FILE_FLAG_OVERLAPPED));
  }
}

struct ReadCase {
  const char* what;
  bool refuseOpen, failAttributes, failPreparsed, failCaps;
  // One value serves two checks each: the output length is expected to equal the input length, and
  // the product ID is 0 whenever the vendor ID is.
  USHORT vendor, input;  // what the HID keeps
};

// The two readings are independent. Failing attributes cost the IDs but leave the lengths at 9,
// while failing preparsed data or capabilities cost the lengths but leave the IDs. Only a refused
// open loses both.
const ReadCase kReadCases[] = {
    {"all read", false, false, false, false, 0x152D, 9},
    {"open refused as a keyboard", true, false, false, false, 0, 0},
    {"attributes failing", false, true, false, false, 0, 9},
    {"preparsed data failing", false, false, true, false, 0x152D, 0},
    {"capabilities failing", false, false, false, true, 0x152D, 0},
};

class HidRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HidRead, KeepsWhatCouldBeRead) {
  const ReadCase& c = GetParam();
  UsbScene scene;
  // The errors are set up before the list exists, because the HID is opened and read during
  // Enumerate.
  if (c.refuseOpen) scene.machine.SetOpenError(scene.hid->Name(), ERROR_ACCESS_DENIED);
  scene.hid->failAttributes = c.failAttributes;
  scene.hid->failPreparsedData = c.failPreparsed;
  scene.hid->failCaps = c.failCaps;
  {
    clWinHidList list;
    list.Enumerate();
    auto* hid = static_cast<clWinHid*>(list.FindByDevNode(scene.hid->node->devInst));
    ASSERT_NE(hid, nullptr) << "listed whatever it answers";
    EXPECT_EQ(hid->VendorId(), c.vendor);
    EXPECT_EQ(hid->ProductId(), c.vendor ? 0x2339 : 0);
    EXPECT_EQ(hid->InputReportLength(), c.input);
    EXPECT_EQ(hid->OutputReportLength(), c.input);
    // In the refused row the open still fails with access denied, which must count as a sign that
    // the device exists.
    hid->CheckPresence();
    EXPECT_FALSE(hid->IsRemoved()) << "a HID that refuses this user is there";
  }
  // Checked after the list is gone. It matters most where the capabilities fail: the preparsed
  // block was handed out by then and has to be freed on that path too.
  EXPECT_EQ(scene.machine.OutstandingPreparsedData(), 0);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, HidRead, ::testing::ValuesIn(kReadCases), CaseName<ReadCase>);

TEST_F(Hids, UnpluggedHidIsFlaggedRemoved) {
  list->Enumerate();
  clWinHid* hid = Find(scene.hid);
  scene.machine.Unplug(scene.device);
  // Only presence is checked, without a new enumeration. The HID is flagged and stays in the list,
  // so the pointer found before the unplugging can still be asked.
  list->CheckAll();
  EXPECT_TRUE(hid->IsRemoved());
  EXPECT_FALSE(Find(scene.mouse)->IsRemoved());
  EXPECT_TRUE(list->IsChanged());
}

// ---- Linking ----

struct LinkCase {
  const char* what;
  // A pointer to member, since the table is built before any scene exists; the test applies it to
  // its own scene to get the node.
  clSimNode* UsbScene::*candidate;  // the node the offered USB device stands for
  bool linked;
};

const LinkCase kLinkCases[] = {
    {"its USB device two levels up", &UsbScene::device, true},
    {"another USB device", &UsbScene::other, false},
    {"the disk interface beside its own", &UsbScene::storage, false},
};

class HidLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(HidLink, AttachesOnlyBelowTheOfferedDevice) {
  UsbScene scene;
  clWinHidList list;
  list.Enumerate();
  auto* hid = static_cast<clWinHid*>(list.FindByDevNode(scene.hid->node->devInst));
  ASSERT_NE(hid, nullptr);
  // Set beforehand so that the link has something to clear: a linked HID ends with false, one that
  // was not linked keeps true.
  hid->SetAnnounced(true);
  clUsbDevice device;
  device.SetDevNode((scene.*GetParam().candidate)->devInst);
  device.SetRemoved(0);
  list.SetChanged(false);
  list.AttachTo(&device);
  EXPECT_EQ(hid->GetUsbDevice() == &device, GetParam().linked);
  EXPECT_EQ(hid->IsAnnounced(), !GetParam().linked) << "a linked HID is announced again";
}

INSTANTIATE_TEST_SUITE_P(Candidates, HidLink, ::testing::ValuesIn(kLinkCases), CaseName<LinkCase>);

TEST_F(Hids, AttachedHidNeverMovesAndGoesWithItsDevice) {
  list->Enumerate();
  clWinHid* hid = Find(scene.hid);
  clUsbDevice device, above, stranger;
  Stand(device, scene.device);
  Stand(above, scene.hub);  // also above the HID, but the HID has its device
  Stand(stranger, scene.other);
  ASSERT_TRUE(hid->AttachToParent(&device));
  // The hub would pass as an ancestor as well, so the refusal must come from the parent the HID
  // already has.
  EXPECT_FALSE(hid->AttachToParent(&above));
  EXPECT_EQ(hid->GetUsbDevice(), &device);

  // Only a USB device is a HID's parent.
  clWinHid* mouse = Find(scene.mouse);
  // A plain clDevice: having a device node is not enough, the object must be a USB device.
  clDevice notUsb;
  notUsb.SetDevNode(scene.other->devInst);
  EXPECT_FALSE(mouse->AttachToParent(&notUsb));
  EXPECT_FALSE(mouse->AttachToParent(nullptr));

  EXPECT_FALSE(hid->CloseForParent(&stranger));
  EXPECT_TRUE(hid->CloseForParent(&device));
  // A device that is not the HID's parent can neither close nor detach it, and the HID must not be
  // flagged removed by the attempt.
  EXPECT_FALSE(hid->DetachFromParent(&stranger));
  EXPECT_FALSE(hid->IsRemoved());
  // With the removed flag set, LinkDeviceToList detaches instead of attaching: the HID loses its
  // parent and is itself flagged removed.
  device.SetRemoved(1);
  list->SetChanged(false);
  LinkDeviceToList(&device, list.get());
  EXPECT_TRUE(hid->IsRemoved());
  EXPECT_EQ(hid->GetUsbDevice(), nullptr);
  EXPECT_TRUE(list->IsChanged());
}

// ---- Without HID.DLL ----

struct MissingCase {
  const char* what;
  bool library;
  std::vector<std::string> functions;
};

// Either the library cannot be loaded at all, or it loads but lacks the function that gives the
// interface class. Both must leave the list without a class.
const MissingCase kMissingCases[] = {
    {"no HID.DLL", true, {}},
    {"no HidD_GetHidGuid", false, {"HidD_GetHidGuid"}},
};

class HidWithout : public ::testing::TestWithParam<MissingCase> {};

TEST_P(HidWithout, ListEnumeratesNothingAndRegistersNothing) {
  UsbScene scene;
  // Has to come before the list is built, because its constructor is what loads HID.DLL.
  scene.machine.hidMissing = GetParam().library;
  scene.machine.missingHidFunctions = GetParam().functions;
  TclWinMessage messages;
  ASSERT_TRUE(messages.Open());
  {
    clWinHidList list;
    EXPECT_FALSE(list.HasInterfaceClass());
    list.Enumerate();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0);
    RegisterHidNotification(&list, messages.GetHandle());
    EXPECT_EQ(list.Notification(), nullptr);
    EXPECT_EQ(scene.machine.OpenNotifications(), 0) << "nothing registered for a zero class";
  }
  // In the second row the library itself could be loaded, so this also checks that a failed
  // binding does not keep it.
  EXPECT_EQ(scene.machine.LoadedLibraries("HID.DLL"), 0);
}

INSTANTIATE_TEST_SUITE_P(Missing, HidWithout, ::testing::ValuesIn(kMissingCases), CaseName<MissingCase>);

TEST_F(Hids, ListRegistersItsClassAndReleasesHidDll) {
  TclWinMessage messages;
  ASSERT_TRUE(messages.Open());
  // The fixture's list has already loaded the library by this point, before any enumeration.
  EXPECT_EQ(scene.machine.LoadedLibraries("HID.DLL"), 1);
  RegisterHidNotification(list.get(), messages.GetHandle());
  ASSERT_NE(list->Notification(), nullptr);
  RegisterHidNotification(list.get(), messages.GetHandle());
  EXPECT_EQ(scene.machine.OpenNotifications(), 1) << "registered again, not twice";
  list->Enumerate();
  // Destroying the list must end its registration and release the library, while the message
  // window is still open.
  list.reset();
  EXPECT_EQ(scene.machine.OpenNotifications(), 0);
  EXPECT_EQ(scene.machine.LoadedLibraries("HID.DLL"), 0);
  // A null list is accepted; the test only needs the call to return.
  RegisterHidNotification(nullptr, messages.GetHandle());
}

// Uses the scene without the Hids fixture, whose list would bind HID.DLL before the unbound
// wrappers could be tried.
TEST(HidApi, WrappersFailCleanlyWhenUnbound) {
  UsbScene scene;
  HidAttributes attributes;
  // The fill pattern makes sure that the 12 and the 0 checked below were written by the wrapper,
  // even though the call fails.
  memset(&attributes, 0xCC, sizeof(attributes));
  EXPECT_FALSE(HidApiGetAttributes(INVALID_HANDLE_VALUE, &attributes));
  EXPECT_EQ(attributes.Size, 12u);
  EXPECT_EQ(attributes.VendorID, 0);
  GUID guid;
  EXPECT_FALSE(HidApiGetHidGuid(&guid));
  void* data = nullptr;
  EXPECT_FALSE(HidApiGetPreparsedData(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(HidApiFreePreparsedData(nullptr));
  HidCaps caps;
  EXPECT_FALSE(HidApiGetCaps(nullptr, &caps));
  EXPECT_TRUE(scene.machine.hidCalls.empty());

  ASSERT_TRUE(HidApiLoad());
  // The second load succeeds without loading again, and the loads are not counted: the single
  // HidApiFree further down releases the library.
  ASSERT_TRUE(HidApiLoad());
  EXPECT_EQ(scene.machine.LoadedLibraries("HID.DLL"), 1) << "bound once";
  // The function is bound now, so the empty call log after this shows that the wrapper itself
  // turns the handle away.
  EXPECT_FALSE(HidApiGetAttributes(INVALID_HANDLE_VALUE, &attributes)) << "the invalid handle is not sent";
  EXPECT_TRUE(scene.machine.hidCalls.empty());
  EXPECT_FALSE(HidApiGetCaps(&guid, &caps)) << "not preparsed data";
  HidApiFree();
  EXPECT_EQ(scene.machine.LoadedLibraries("HID.DLL"), 0);
  // Asks the real process, not the simulated machine, whether a module of that name was loaded.
  EXPECT_EQ(GetModuleHandleA("hid.dll"), nullptr) << "Wine's own HID.DLL is never loaded";
}

}  // namespace
