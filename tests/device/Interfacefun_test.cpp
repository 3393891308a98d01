// Enumeration of device interfaces against the simulated machine.
#include "device/Interfacefun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Memutil.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"
#include "tests/device/Testdevices.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

using Lines = std::vector<std::string>;

// Checks which device interfaces of a simulated machine an enumeration turns into list entries.
// Each table case first changes the machine or the list through its setup, then one enumeration
// runs, and Describe renders the resulting entries as short texts that are compared with the
// expected ones. The setup may enumerate or add entries itself, so a case can start from a list
// that is already filled. The remaining tests cover a new device's identity, a failing class
// query, the volume class, and the detail record and path of a single interface, including who
// frees them.
struct EnumerationCase {
  const char* what;
  std::function<void(SimScene&, TestList&)> setup;
  Lines expected;  // the list after the enumeration: disk name, "pre" for a device the
                   // enumeration did not make, "removed"
};

// Names a device of the list by the disk whose interface it stands for, and checks that
// its device node is that disk's.
std::string Describe(SimScene& s, TestDevice* d) {
  struct Known {
    const char* name;
    clSimDisk* disk;
    size_t interfaceIndex;
  };
  const Known known[] = {{"A", s.diskA, 0}, {"A2", s.diskA, 1}, {"B", s.diskB, 0}, {"I", s.internal, 0}};
  // An entry that matches no known disk keeps this text, so a failed comparison shows the
  // unexpected path itself.
  std::string text = "?" + d->Path();
  for (const Known& k : known) {
    // A2 exists only in the case that adds a second interface. Skipping it elsewhere keeps
    // DevicePath from being asked for an interface the node does not have.
    if (k.interfaceIndex >= k.disk->node->interfaces.size()) continue;
    // The comparison ignores case because one setup adds disk A's path in lower case, and that
    // entry must still come out as A.
    if (_stricmp(d->Path().c_str(), SimScene::DevicePath(k.disk->node, k.interfaceIndex).c_str()) != 0) continue;
    text = k.name;
    // The node is compared only for initialized devices, since entries a setup adds itself are
    // given a path and nothing more.
    if (d->initialized && d->DevNode() != k.disk->node->devInst) text += " wrong-node";
  }
  if (!d->initialized) text += " pre";
  if (d->IsRemoved()) text += " removed";
  return text;
}

const EnumerationCase kCases[] = {
    {"all present disks in order", [](SimScene&, TestList&) {}, {"A", "B", "I"}},
    {"new interface is added",
     [](SimScene& s, TestList& list) {
       // The first pass runs without B and lists A and I. The second finds B again and appends it,
       // hence A, I, B and not the usual order.
       s.machine.Unplug(s.usbB);
       EnumerateInterfaces(&list, kDiskInterfaceGuid);
       s.machine.Plug(s.usbB);
     },
     {"A", "I", "B"}},
    {"same path in another case is skipped",
     [](SimScene& s, TestList& list) {
       std::string lower = SimScene::DevicePath(s.diskA);
       // The cast to unsigned char matters because tolower has undefined behaviour for negative
       // values other than EOF.
       for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
       list.Add(lower.c_str());
     },
     {"A pre", "B", "I"}},
    {"removed device is added again",
     [](SimScene& s, TestList& list) { list.Add(SimScene::DevicePath(s.diskA).c_str())->SetRemoved(1); },
     {"A pre removed", "A", "B", "I"}},
    {"access denied counts as present",
     [](SimScene& s, TestList&) { s.machine.SetOpenError(s.diskA->Name(), ERROR_ACCESS_DENIED); },
     {"A", "B", "I"}},
    {"busy device counts as present",
     [](SimScene& s, TestList&) { s.machine.SetOpenError(s.diskA->Name(), ERROR_SHARING_VIOLATION); },
     {"A", "B", "I"}},
    {"device without medium counts as present",
     [](SimScene& s, TestList&) { s.machine.SetOpenError(s.diskA->Name(), ERROR_NOT_READY); },
     {"A", "B", "I"}},
    {"file not found is skipped",
     [](SimScene& s, TestList&) { s.machine.SetOpenError(s.diskA->Name(), ERROR_FILE_NOT_FOUND); },
     {"B", "I"}},
    {"path not found is skipped",
     [](SimScene& s, TestList&) { s.machine.SetOpenError(s.diskB->Name(), ERROR_PATH_NOT_FOUND); },
     {"A", "I"}},
    {"unplugged device is skipped", [](SimScene& s, TestList&) { s.machine.Unplug(s.usbA); }, {"B", "I"}},
    {"device with two interfaces gets its own node for each",
     [](SimScene& s, TestList&) {
       const std::string second = s.diskA->node->interfaces[0].path + "\\partition0";
       s.machine.AddInterface(s.diskA->node, kSimGuidDisk, second);
       // The disk also answers to the second path without its first four characters, so an open of
       // that interface reaches the same disk.
       s.diskA->names.push_back(second.substr(4));
     },
     {"A", "A2", "B", "I"}},
    {"a list that cannot grow stays empty", [](SimScene&, TestList& list) { list.refuseNew = true; }, {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text in messages
// instead of its raw bytes.
void PrintTo(const EnumerationCase& c, std::ostream* os) { *os << c.what; }

class Enumeration : public ::testing::TestWithParam<EnumerationCase> {};

TEST_P(Enumeration, ListsWhatIsThere) {
  SimScene scene;
  TestLog log;
  TestList list(&log, kKindDisk);
  GetParam().setup(scene, list);
  EnumerateInterfaces(&list, kDiskInterfaceGuid);

  Lines got;
  for (int i = 0; list.At(i); ++i) got.push_back(Describe(scene, list.At(i)));
  EXPECT_EQ(got, GetParam().expected);
  // No entry may be initialized twice, not even when the setup has already enumerated once;
  // entries made by the setup stay at 0.
  for (int i = 0; list.At(i); ++i) EXPECT_LE(list.At(i)->initialized, 1);
  EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0) << "the device information set is destroyed";
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0) << "the presence tests close their handles";
  EXPECT_EQ(scene.machine.badHandleCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Enumeration, ::testing::ValuesIn(kCases),
                         CaseName<EnumerationCase>);

TEST(Enumeration, NewDeviceHasItsIdentityBeforeItInitializes) {
  SimScene scene;
  TestLog log;
  TestList list(&log, kKindDisk);
  EnumerateInterfaces(&list, kDiskInterfaceGuid);
  ASSERT_GE(log.lines.size(), 1u);
  // The logged line already holds path and node number, so both must be set before the device
  // initializes.
  EXPECT_EQ(log.lines[0], "init " + SimScene::DevicePath(scene.diskA) + " " +
                              std::to_string(scene.diskA->node->devInst));
  EXPECT_TRUE(list.IsChanged());
  // A null list must be tolerated; the check is that the call returns.
  EnumerateInterfaces(nullptr, kDiskInterfaceGuid);
}

TEST(Enumeration, FailedClassQueryAddsNothing) {
  SimScene scene;
  TestLog log;
  TestList list(&log, kKindDisk);
  scene.machine.failClassDevs = 1;
  EnumerateInterfaces(&list, kDiskInterfaceGuid);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(scene.machine.badHandleCalls, 0) << "no call on the invalid set";
}

TEST(Enumeration, OtherClassesListTheirOwnDevices) {
  SimScene scene;
  std::vector<std::pair<std::string, DWORD>> seen;
  ForEachInterface(kVolumeInterfaceGuid, true, [&](char* path, DWORD node) {
    seen.emplace_back(path, node);
    // The callback owns the path it receives and frees it after the string has copied it.
    MemFree(path);
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, SimScene::DevicePath(scene.volumeA));
  EXPECT_EQ(seen[0].second, scene.volumeA->node->devInst);
  EXPECT_EQ(seen[1].second, scene.volumeC->node->devInst);
}

// The detail record and the path, read through the two-call protocol.
TEST(InterfacePath, IsTheStrippedUpperCasePathOfThatInterface) {
  SimScene scene;
  HDEVINFO set = DeviceApi.SetupDiGetClassDevsA(&kDiskInterfaceGuid, nullptr, nullptr,
                                                DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data = {};
  data.cbSize = sizeof(data);
  // Index 1 is disk B, because the interfaces come in the order A, B, I.
  ASSERT_TRUE(DeviceApi.SetupDiEnumDeviceInterfaces(set, nullptr, &kDiskInterfaceGuid, 1, &data));

  DWORD node = 0;
  SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail = GetInterfaceDetail(set, &data, &node);
  ASSERT_NE(detail, nullptr);
  // The detail record holds the path exactly as registered, while GetInterfacePath below is
  // compared with the form DevicePath gives.
  EXPECT_STREQ(detail->DevicePath, scene.diskB->node->interfaces[0].path.c_str());
  EXPECT_EQ(node, scene.diskB->node->devInst);
  MemFree(detail);

  scene.machine.SetOpenError(scene.diskB->Name(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetInterfacePath(set, &data, true), nullptr) << "not there";
  char* path = GetInterfacePath(set, &data, false);
  ASSERT_NE(path, nullptr) << "without the presence test the path comes anyway";
  EXPECT_EQ(path, SimScene::DevicePath(scene.diskB));
  MemFree(path);

  {
    clSimHeapLimit limit(1);  // no block can be had
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(GetInterfaceDetail(set, &data), nullptr);
    EXPECT_EQ(GetInterfacePath(set, &data, false), nullptr);
    // A recorded refusal shows that the null results came from the failed allocation and not from
    // some other error.
    EXPECT_FALSE(limit.refused.empty());
  }
  data.cbSize = 0;  // a record the system refuses
  EXPECT_EQ(GetInterfaceDetail(set, &data), nullptr);
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0);
}

}  // namespace
