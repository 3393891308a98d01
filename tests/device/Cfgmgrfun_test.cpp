// The configuration-manager binding against the simulated machine.
#include "device/Cfgmgrfun.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Memutil.h"
#include "device/Devicefun.h"
#include "tests/device/Simscene.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

// Binds for the length of a test and releases again.
class CfgMgr : public ::testing::Test {
 protected:
  // The scene is a member and so exists before SetUp binds. That order matters, because which
  // library gets bound depends on the Windows version the simulated machine reports.
  explicit CfgMgr(clSimMachine::System system = clSimMachine::System::WindowsXp) : scene(system) {}
  // A fatal failure here makes the framework skip the test body but still run TearDown, so
  // CfgMgrFree must accept being called with nothing bound.
  void SetUp() override { ASSERT_TRUE(CfgMgrLoad()); }
  void TearDown() override { CfgMgrFree(); }

  // Copies the text and frees the block the caller was given, so a test can compare in one
  // expression. A null answer becomes visible text, because building a std::string from a null
  // pointer is undefined.
  std::string Take(char* text) {
    std::string s = text ? text : "(null)";
    MemFree(text);
    return s;
  }
  SimScene scene;
};

TEST(CfgMgrBinding, BindsTheLibraryOfTheWindowsFamilyOnce) {
  {
    SimScene xp;
    EXPECT_EQ(GetChildDevNode(xp.hub->devInst), 0u) << "unbound: every call fails";
    // -1 marks a call that never reached the library. It differs from CR_SUCCESS, which is 0, so a
    // caller that compares with success sees a failure.
    EXPECT_EQ(ApiCM_Get_Child(nullptr, 1, 0), static_cast<CONFIGRET>(-1));
    EXPECT_TRUE(CfgMgrLoad());
    // The second load succeeds without loading again, and loads are not counted: after load, load,
    // free the library count is already 0, so one CfgMgrFree undoes both.
    EXPECT_TRUE(CfgMgrLoad());
    EXPECT_EQ(xp.machine.LoadedLibraries("SETUPAPI.DLL"), 1);
    EXPECT_EQ(xp.machine.LoadedLibraries("CFGMGR32.DLL"), 0);
    EXPECT_EQ(GetParentDevNode(xp.usbA->devInst), xp.hub->devInst);
    CfgMgrFree();
    CfgMgrFree();
    EXPECT_EQ(xp.machine.LoadedLibraries("SETUPAPI.DLL"), 0);
    EXPECT_EQ(GetParentDevNode(xp.usbA->devInst), 0u) << "released: every call fails again";
  }
  {
    SimScene w98(clSimMachine::System::Windows98);
    EXPECT_TRUE(CfgMgrLoad());
    EXPECT_EQ(w98.machine.LoadedLibraries("CFGMGR32.DLL"), 1);
    EXPECT_EQ(w98.machine.LoadedLibraries("SETUPAPI.DLL"), 0);
    CfgMgrFree();
    EXPECT_EQ(w98.machine.badHandleCalls, 0);
  }
}

TEST(CfgMgrBinding, MissingLibraryOrFunctionFailsOnlyItsCalls) {
  SimScene scene;
  scene.machine.cfgMgrMissing = true;
  EXPECT_FALSE(CfgMgrLoad());
  EXPECT_EQ(GetChildDevNode(scene.hub->devInst), 0u);
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst));

  scene.machine.cfgMgrMissing = false;
  // Functions are bound one by one, so a missing export does not make CfgMgrLoad fail; its wrapper
  // keeps answering -1.
  scene.machine.missingCfgMgrFunctions = {"CM_Request_Device_EjectA"};  // as in Wine's cfgmgr32
  ASSERT_TRUE(CfgMgrLoad());
  EXPECT_EQ(ApiCM_Request_Device_EjectA(scene.usbA->devInst, nullptr, nullptr, 0, 0), static_cast<CONFIGRET>(-1));
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst));
  EXPECT_TRUE(scene.usbA->present);
  EXPECT_EQ(GetChildDevNode(scene.usbA->devInst), scene.diskA->node->devInst) << "the rest works";
  CfgMgrFree();
}

TEST_F(CfgMgr, WalksTheTree) {
  // The tree runs controller, hub, usbA, diskA, with usbB as the next sibling of usbA. diskB is
  // under the controller but not under usbA, and the internal disk is on another branch.
  const DEVINST controller = scene.hub->parent->devInst;
  EXPECT_EQ(GetChildDevNode(controller), scene.hub->devInst);
  EXPECT_EQ(GetChildDevNode(scene.hub->devInst), scene.usbA->devInst);
  EXPECT_EQ(GetSiblingDevNode(scene.usbA->devInst), scene.usbB->devInst);
  EXPECT_EQ(GetSiblingDevNode(scene.usbB->devInst), 0u);
  EXPECT_EQ(GetParentDevNode(scene.diskA->node->devInst), scene.usbA->devInst);
  EXPECT_EQ(GetChildDevNode(scene.diskA->node->devInst), 0u);
  // 0 means no node, both as an answer and as an argument, so one call's result can be fed into
  // the next without a check in between.
  EXPECT_EQ(GetParentDevNode(0), 0u);

  // Below: children and grandchildren, never the node itself or another branch.
  EXPECT_TRUE(IsInDevNodeSubtree(scene.usbA->devInst, scene.diskA->node->devInst));
  EXPECT_TRUE(IsInDevNodeSubtree(controller, scene.diskB->node->devInst));
  EXPECT_FALSE(IsInDevNodeSubtree(scene.usbA->devInst, scene.usbA->devInst));
  EXPECT_FALSE(IsInDevNodeSubtree(scene.usbA->devInst, scene.diskB->node->devInst));
  EXPECT_FALSE(IsInDevNodeSubtree(controller, scene.internal->node->devInst));
  EXPECT_FALSE(IsInDevNodeSubtree(scene.diskA->node->devInst, 0));

  // A device that is unplugged is no longer in the tree.
  scene.machine.Unplug(scene.usbA);
  // With usbA gone, its former sibling becomes the hub's first child. The scene's node objects
  // outlive the unplugging, so their old devInst values can still be passed in.
  EXPECT_EQ(GetChildDevNode(scene.hub->devInst), scene.usbB->devInst);
  EXPECT_FALSE(IsInDevNodeSubtree(controller, scene.diskA->node->devInst));
  EXPECT_EQ(GetParentDevNode(scene.diskA->node->devInst), 0u);
}

TEST_F(CfgMgr, ReadsIdsAndProperties) {
  const DEVINST disk = scene.diskA->node->devInst;
  EXPECT_EQ(Take(GetDeviceIdA(disk)), scene.diskA->node->instanceId);
  EXPECT_EQ(Take(GetDevNodeFriendlyNameA(disk)), "ACME USB DISK USB Device");
  EXPECT_EQ(Take(GetDevNodeDescriptionA(disk)), "Disk drive");
  EXPECT_EQ(Take(GetDevNodeDriverKey(disk)), scene.diskA->node->driverKey);
  wchar_t* wide = GetDevNodeDescriptionW(scene.usbA->devInst);
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(wide, L"USB Mass Storage Device");
  MemFree(wide);
  EXPECT_EQ(GetDeviceIdA(0), nullptr);
  EXPECT_EQ(GetDevNodeDescriptionA(0), nullptr);

  // A property the node does not have: null, and no block was even asked for.
  clSimHeapLimit limit(1);
  // The order of these checks matters: the empty refused list proves that this null comes from the
  // missing property. The calls after it ask for texts that were read successfully above, so their
  // null comes from the refused allocation.
  EXPECT_EQ(GetDevNodeFriendlyNameA(scene.usbA->devInst), nullptr);
  EXPECT_TRUE(limit.refused.empty());
  EXPECT_EQ(GetDevNodeDescriptionA(disk), nullptr) << "out of memory";
  EXPECT_EQ(GetDeviceIdA(disk), nullptr);
}

TEST_F(CfgMgr, FindsAChildByItsDriverKeyIgnoringCase) {
  std::string key = scene.usbB->driverKey;
  // tolower needs a value in the range of unsigned char; without the inner cast a negative char
  // would be undefined behaviour.
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindChildByDriverKey(scene.hub->devInst, key.c_str()), scene.usbB->devInst);
  EXPECT_EQ(FindChildByDriverKey(scene.hub->devInst, scene.usbA->driverKey.c_str()), scene.usbA->devInst);
  EXPECT_EQ(FindChildByDriverKey(scene.hub->devInst, scene.diskA->node->driverKey.c_str()), 0u)
      << "a grandchild is not a child";
  EXPECT_EQ(FindChildByDriverKey(scene.hub->devInst, nullptr), 0u);
  EXPECT_EQ(FindChildByDriverKey(scene.diskA->node->devInst, "x"), 0u);
}

TEST_F(CfgMgr, EjectOnNtSucceedsOnlyWithoutVetoAndOpenHandles) {
  scene.usbA->vetoEject = true;
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst));
  EXPECT_TRUE(scene.usbA->present);
  scene.usbA->vetoEject = false;

  // The handle is on the disk while the ejected node is its USB parent, so use further down the
  // subtree blocks the removal too.
  HANDLE open = OpenDevice(scene.diskA->Name().c_str());
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst)) << "a handle on its disk refuses the removal";
  CloseDevice(open);
  EXPECT_TRUE(EjectDevNode(scene.usbA->devInst));
  EXPECT_FALSE(scene.usbA->present);
  EXPECT_FALSE(scene.diskA->IsPresent());
  EXPECT_FALSE(scene.volumeA->IsPresent());
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst)) << "already gone";
}

class CfgMgr98 : public CfgMgr {
 protected:
  CfgMgr98() : CfgMgr(clSimMachine::System::Windows98) {}
};

TEST_F(CfgMgr98, RemoveSucceedsOnlyWhenItWasNotVetoed) {
  scene.usbA->vetoEject = true;
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst)) << "a vetoed removal is no removal";
  // Checked beside the return value because the two must agree: false with the device still there,
  // true with it gone.
  EXPECT_TRUE(scene.usbA->present);
  scene.usbA->vetoEject = false;

  HANDLE open = OpenDevice(scene.diskA->Name().c_str());
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst)) << "the disk is still in use";
  EXPECT_TRUE(scene.usbA->present);
  CloseDevice(open);
  EXPECT_TRUE(EjectDevNode(scene.usbA->devInst));
  EXPECT_FALSE(scene.usbA->present);
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst)) << "already gone";
}

TEST(CfgMgrBinding, RemoveWithoutTheLibraryFailsOnWindows98) {
  SimScene scene(clSimMachine::System::Windows98);
  scene.machine.cfgMgrMissing = true;
  EXPECT_FALSE(CfgMgrLoad());
  EXPECT_FALSE(EjectDevNode(scene.usbA->devInst));
  EXPECT_TRUE(scene.usbA->present);
}

}  // namespace
