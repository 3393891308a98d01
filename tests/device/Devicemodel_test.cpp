// The device model: look-ups, list changes, presence, linking between lists, and the
// tree operations that the device map drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/Cldevicetree.h"
#include "tests/device/Testdevices.h"

namespace {

using Lines = std::vector<std::string>;

// Pairs a removed device with a present one under the same path, node and driver key, so a look-up
// that ignores the removed flag would return old, the earlier entry.
TEST(DeviceModel, LookupsFindOnlyPresentDevicesByTheirOwnIdentity) {
  TestLog log;
  TestList list(&log, kKindDisk);
  TestDevice* noPath = list.Add(nullptr);
  noPath->SetDevNode(7);
  TestDevice* old = list.Add("USBSTOR#DISK&VEN_A#1");
  old->SetDevNode(9);
  old->SetKey("{4d36e967-e325-11ce-bfc1-08002be10318}\\0001");
  old->SetRemoved(1);
  TestDevice* now = list.Add("USBSTOR#DISK&VEN_A#1");
  now->SetDevNode(9);
  // Differs from the key of old in letter case alone; the look-ups below use both spellings and
  // must reach this device with either.
  now->SetKey("{4D36E967-E325-11CE-BFC1-08002BE10318}\\0001");

  // A device answers only for itself, and only while present.
  EXPECT_EQ(noPath->FindByName(nullptr), nullptr);
  EXPECT_EQ(noPath->FindByName(""), nullptr) << "a device without a path is never found by name";
  EXPECT_EQ(noPath->FindByDevNode(7), noPath);
  EXPECT_EQ(noPath->FindByDevNode(0), nullptr);
  EXPECT_EQ(old->FindByName("USBSTOR#DISK&VEN_A#1"), nullptr);
  EXPECT_EQ(old->FindByDevNode(9), nullptr);
  EXPECT_EQ(now->FindByName("usbstor#disk&ven_a#1"), now);
  // The sought name begins with the whole stored path, so a comparison that stopped at the length
  // of the path would wrongly match.
  EXPECT_EQ(now->FindByName("USBSTOR#DISK&VEN_A#12"), nullptr);
  TestDevice zero(&log, kKindDisk);
  // A device starts out removed. Clearing the flag leaves the missing node as the one reason for
  // the null result.
  zero.SetRemoved(0);
  EXPECT_EQ(zero.FindByDevNode(0), nullptr) << "a device without a node has none to match";

  // Two objects with one path, the old one removed: the list gives the present one.
  EXPECT_EQ(list.FindByName("usbstor#disk&ven_a#1"), now);
  EXPECT_EQ(list.FindByName(nullptr), nullptr);
  EXPECT_EQ(list.FindByDevNode(9), now);
  EXPECT_EQ(list.FindByDevNode(0), nullptr);
  EXPECT_EQ(list.FindByDriverKey("{4d36e967-e325-11ce-bfc1-08002be10318}\\0001"), now);
  EXPECT_EQ(list.FindByDriverKey(nullptr), nullptr);
  now->SetRemoved(1);
  EXPECT_EQ(list.FindByName("USBSTOR#DISK&VEN_A#1"), nullptr);
  EXPECT_EQ(list.FindByDriverKey("{4D36E967-E325-11CE-BFC1-08002BE10318}\\0001"), nullptr);
}

TEST(DeviceModel, AddingAndDeletingDevicesChangesTheList) {
  TestLog log;
  TestList list(&log, kKindDisk);
  TestDevice fresh(&log, kKindDisk);
  EXPECT_TRUE(fresh.IsRemoved()) << "a device is removed until a list adds it";
  EXPECT_EQ(fresh.Number(), -1);
  EXPECT_FALSE(fresh.IsAnnounced());

  clDevice* d = list.AddNewDevice();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->IsRemoved());
  EXPECT_TRUE(list.IsChanged());
  EXPECT_EQ(list.listChanges, 1);
  EXPECT_EQ(d->Owner(), &list);

  // Clears the flag set by the first add, so that a failed add which still reported a change would
  // show.
  list.SetChanged(false);
  // Makes the test list refuse to create a device; AddNewDevice must then return null before it
  // touches the flag or the change count.
  list.refuseNew = true;
  EXPECT_EQ(list.AddNewDevice(), nullptr);
  EXPECT_FALSE(list.IsChanged()) << "a failed add leaves the list as it was";
  EXPECT_EQ(list.listChanges, 1);

  list.Delete(nullptr);
  EXPECT_EQ(list.listChanges, 1);
  // Destroys the device as well as unlinking it, as the destroyed count shows, so d must not be
  // used from here on.
  list.Delete(d);
  EXPECT_EQ(list.listChanges, 2);
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(list.Count(), 0);
}

TEST(DeviceModel, PresenceChecksKeepOfferingRemovedDevices) {
  TestLog log;
  TestList list(&log, kKindDisk);
  TestDevice* a = list.Add("A");
  TestDevice* b = list.Add("B");
  list.SetChanged(false);

  list.CheckAll();
  EXPECT_FALSE(list.IsChanged());
  // Sets what the presence test will find; the device is not flagged as removed until a check runs
  // that test.
  b->gone = true;
  log.lines.clear();
  // Refresh checks the known devices first and enumerates afterwards, and the expected lines pin
  // that order.
  list.Refresh();
  EXPECT_EQ(log.lines, (Lines{"check A", "check B", "enumerate 1"}));
  EXPECT_TRUE(list.IsChanged());
  // A device flagged earlier marks the list changed again at every check.
  list.SetChanged(false);
  list.CheckAll();
  EXPECT_TRUE(list.IsChanged());

  EXPECT_TRUE(list.IsGone(nullptr));
  EXPECT_TRUE(list.IsGone(b));
  EXPECT_FALSE(list.IsGone(a));
  // No CheckAll runs between this line and the next, so the true result can come only from IsGone
  // testing the device itself.
  a->gone = true;
  EXPECT_TRUE(list.IsGone(a)) << "IsGone runs the presence test";

  log.lines.clear();
  b->SetRemoved(0);
  b->gone = false;
  // A was flagged by the IsGone call above, not by a list check, and that is enough to leave it
  // out of the poll.
  list.PollAll();
  EXPECT_EQ(log.lines, (Lines{"poll B"})) << "removed devices are not polled";

  list.SetChanged(false);
  list.MarkAllRemoved();
  EXPECT_TRUE(b->IsRemoved());
  EXPECT_FALSE(list.IsChanged()) << "marking all removed alone reports nothing";
}

// A USB device list, a disk list and a drive list, as the device map orders them.
struct Machine {
  // Declared first because the lists take its address when they are built; it is also destroyed
  // last, after the tree.
  TestLog log;
  clDeviceTree tree;
  TestList* usb = new TestList(&log, kKindUsbDevice);
  TestList* disks = new TestList(&log, kKindDisk);
  TestList* drives = new TestList(&log, kKindDrive);

  Machine() {
    // Parents go in before children: USB devices, disks, drives. The one-pass results below depend
    // on this order, since a change in one list has to reach the next.
    tree.AddList(usb);
    tree.AddList(disks);
    tree.AddList(drives);
  }
  // A USB device U, its disk D with drives E: and F:, and an internal disk I with C:.
  void Populate() {
    usb->Add("U");
    // The second and third arguments name the wanted parent and its kind. Adding does not link;
    // the parent pointer stays null until LinkAll runs.
    disks->Add("D", "U", kKindUsbDevice);
    disks->Add("I");
    drives->Add("E:", "D", kKindDisk);
    drives->Add("F:", "D", kKindDisk);
    drives->Add("C:", "I", kKindDisk);
  }
  // Clears the changed flags left by Populate or by linking, so that a test can choose which lists
  // the next LinkAll treats as changed.
  void Settle() {
    for (clDeviceList* l = tree.First(); l; l = clDeviceTree::NextList(l)) l->SetChanged(false);
  }
};

TEST(DeviceModel, LinkAllLinksEveryChildToItsParentInAnyList) {
  Machine m;
  m.Populate();
  m.tree.LinkAll();
  EXPECT_EQ(m.disks->At(0)->parent, m.usb->At(0));
  EXPECT_EQ(m.disks->At(1)->parent, nullptr);
  EXPECT_EQ(m.drives->At(0)->parent, m.disks->At(0));
  EXPECT_EQ(m.drives->At(1)->parent, m.disks->At(0));
  EXPECT_EQ(m.drives->At(2)->parent, m.disks->At(1));
  EXPECT_EQ(m.tree.FindList(kKindDrive), m.drives);
  EXPECT_EQ(m.tree.FindList(kKindHid), nullptr);
}

TEST(DeviceModel, ListsThatDidNotChangeAreNotLinked) {
  Machine m;
  m.Populate();
  m.Settle();
  m.tree.LinkAll();
  EXPECT_EQ(m.disks->At(0)->parent, nullptr) << "no list changed, so no pair is compared";
  // With the drives alone changed, the pair of disks and drives is compared while the pair of USB
  // devices and disks is skipped.
  m.drives->SetChanged(true);
  m.tree.LinkAll();
  EXPECT_EQ(m.drives->At(0)->parent, m.disks->At(0));
  EXPECT_EQ(m.drives->At(2)->parent, m.disks->At(1));
  EXPECT_EQ(m.disks->At(0)->parent, nullptr) << "USB devices and disks are both unchanged";
  // A link changes its list, so the disk's new link reaches the drives in the same pass.
  m.Settle();
  m.usb->SetChanged(true);
  // Undoes one drive link without marking the drive list, so it can be restored only if the change
  // to the disk list is passed on.
  m.drives->At(0)->parent = nullptr;
  m.tree.LinkAll();
  EXPECT_EQ(m.disks->At(0)->parent, m.usb->At(0));
  EXPECT_EQ(m.drives->At(0)->parent, m.disks->At(0));
}

TEST(DeviceModel, RemovedUsbDeviceDetachesItsDiskAndTheDisksDrivesInOnePass) {
  Machine m;
  m.Populate();
  m.tree.LinkAll();
  m.Settle();
  m.log.lines.clear();

  m.usb->At(0)->SetRemoved(1);
  // Flagging the device does not mark its list. Without this line no list counts as changed and
  // LinkAll would compare nothing.
  m.usb->SetChanged(true);
  m.tree.LinkAll();
  // The parent is detached before its children: D loses U and is removed, which marks the disk
  // list, and then E: and F: lose D.
  EXPECT_EQ(m.log.lines, (Lines{"detach D", "detach E:", "detach F:"}));
  EXPECT_TRUE(m.disks->At(0)->IsRemoved());
  EXPECT_TRUE(m.drives->At(0)->IsRemoved());
  EXPECT_TRUE(m.drives->At(1)->IsRemoved());
  EXPECT_FALSE(m.disks->At(1)->IsRemoved());
  EXPECT_FALSE(m.drives->At(2)->IsRemoved());
  EXPECT_TRUE(m.disks->IsChanged());
  EXPECT_TRUE(m.drives->IsChanged());
}

TEST(DeviceModel, CloseAttachedReachesTheWholeChainOfPresentDevices) {
  Machine m;
  m.Populate();
  m.tree.LinkAll();
  m.drives->At(1)->SetRemoved(1);  // F: is already gone and keeps its handles alone
  m.log.lines.clear();
  // Walks from U to D and on to E:. The starting device itself is not closed, so no line for U
  // appears.
  m.tree.CloseAttached(m.usb->At(0));
  EXPECT_EQ(m.log.lines, (Lines{"close D", "close E:"}));
  m.log.lines.clear();
  m.tree.CloseAttached(nullptr);
  EXPECT_TRUE(m.log.lines.empty());
}

TEST(DeviceModel, RemovalNotificationsFlagTheFirstDeviceFoundInTreeOrder) {
  Machine m;
  m.Populate();
  m.disks->At(0)->SetDevNode(0x44);
  m.drives->At(0)->SetDevNode(0x44);  // the same node in a later list is not reached
  m.Settle();

  m.tree.DevNodeRemoved(0x44);
  EXPECT_TRUE(m.disks->At(0)->IsRemoved());
  EXPECT_FALSE(m.drives->At(0)->IsRemoved());
  EXPECT_TRUE(m.disks->IsChanged());
  EXPECT_FALSE(m.drives->IsChanged());

  // Lower case on purpose: the notification must find C: whatever the case of its name.
  m.tree.InterfaceRemoved("c:");
  EXPECT_TRUE(m.drives->At(2)->IsRemoved());
  EXPECT_TRUE(m.drives->IsChanged());
  EXPECT_FALSE(m.usb->IsChanged());
  m.tree.InterfaceRemoved("nothing");
  // Zero stands for no node, so this must not flag the devices here that were never given one.
  m.tree.DevNodeRemoved(0);

  m.log.lines.clear();
  m.tree.QueryRemoveByName("E:");
  m.tree.QueryRemoveByDevNode(0x44);  // the disk is removed now: the drive answers
  EXPECT_EQ(m.log.lines, (Lines{"close E:", "close E:"}));
  EXPECT_FALSE(m.drives->At(0)->IsRemoved()) << "a query only closes handles";
}

TEST(DeviceModel, TreeRunsEveryListInOrder) {
  Machine m;
  m.Populate();
  m.log.lines.clear();
  m.tree.EnumerateAll();
  EXPECT_EQ(m.log.lines, (Lines{"enumerate 6", "enumerate 1", "enumerate 2"}));
  m.log.lines.clear();
  // C: hangs on this disk yet is still polled below, because removal spreads to children through
  // LinkAll and not through the flag alone.
  m.disks->At(1)->SetRemoved(1);
  m.tree.PollAll();
  EXPECT_EQ(m.log.lines, (Lines{"poll U", "poll D", "poll E:", "poll F:", "poll C:"}));
  m.Settle();
  // The lists were settled just before, so the loop can show that every device is flagged while no
  // list reports a change.
  m.tree.MarkAllRemoved();
  for (clDeviceList* l = m.tree.First(); l; l = clDeviceTree::NextList(l)) {
    EXPECT_FALSE(l->IsChanged());
    for (clDevice* d = l->First(); d; d = d->Next()) EXPECT_TRUE(d->IsRemoved());
  }
  m.log.lines.clear();
  // Every device is already flagged, so the checks mark the lists changed again even though no
  // device disappears during this call.
  m.tree.RefreshAll();
  EXPECT_EQ(m.log.lines.front(), "check U");
  EXPECT_EQ(m.log.lines.back(), "enumerate 2");
  EXPECT_TRUE(m.disks->IsChanged()) << "the refresh flags lists that hold removed devices";
}

}  // namespace
