/*
 * Ties a main window to the global device map. Initialize creates the map and the disk list, opens
 * the map, hooks its events and only then synchronises it, so devices already attached come in by
 * the same path as later ones. After that each timer tick synchronises again, and the map's events
 * lead to OnDiskArrival and OnDiskRemoval, which add and delete the entries of diskList_. The
 * disks belong to the map; systemDisk_ is a borrowed pointer that must be dropped when its disk
 * goes.
 */
#include "main/shell/Clcustommainpagelist.h"

#include <windows.h>

#include "common/Frmmsgdialog.h"
#include "common/Msgutil.h"
#include "device/Cldisk.h"
#include "device/Cldrive.h"
#include "device/Cldrivelist.h"
#include "device/Clfunctiondisk.h"
#include "device/Clkelvoradisklist.h"
#include "device/Kelvoradiskmaputil.h"
#include "device/Tclwindiskdrivemap.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Timer.h"

namespace {

const int kMsgOk = 20004, kMsgCancel = 20005, kMsgYes = 20002, kMsgNo = 20003;
const int kMsgAllocFail = 20031;  // "Allocated memory fail !"
const TColor kVersionColor = 8421504;  // grey

clDeviceTree* MapTree() { return DiskDriveMap() ? DiskDriveMap()->Tree() : nullptr; }

}  // namespace

clCustomMainPageList::clCustomMainPageList() { SetErrorMode(SEM_FAILCRITICALERRORS); }

clCustomMainPageList::~clCustomMainPageList() {
  // The entries close their real disks' handles, so they go while the map still holds them.
  delete diskList_;
  // OnDiskArrival and OnDiskRemoval test this pointer, so a late event finds no list. The map's
  // events are then unhooked before the map is freed, so that it cannot call into an object being
  // destroyed.
  diskList_ = nullptr;
  if (DiskDriveMap()) {
    DiskDriveMap()->OnDeviceArrived = nullptr;
    DiskDriveMap()->OnDeviceRemoved = nullptr;
    DiskDriveMap()->OnMessage = nullptr;
  }
  FreeDiskDriveMap();
}

bool clCustomMainPageList::CreateMsgDialog() {
  if (!clCustomAppPageList::CreateMsgDialog()) return false;
  FormMsgDialog->OkTextId = kMsgOk;
  FormMsgDialog->CancelTextId = kMsgCancel;
  FormMsgDialog->YesTextId = kMsgYes;
  FormMsgDialog->NoTextId = kMsgNo;
  return true;
}

void clCustomMainPageList::OnInitFailed() { ShowErrorMsg(GetMsg(kMsgAllocFail)); }

bool clCustomMainPageList::Initialize() {
  if (!clCustomAppPageList::Initialize()) return false;
  // The order counts: the disk list is created only once the map exists. A class that does not
  // override CreateDiskList ends here, since the base version returns false.
  if (!CreateDiskDriveMap() || !CreateDiskList()) {
    OnInitFailed();
    return false;
  }
  SetProgress(85);
  if (!OpenDiskDriveMap()) {
    OnInitFailed();
    return false;
  }
  // Looked up once the map is open but before the arrival event is hooked, so the first
  // synchronisation can already tell the system disk from the others.
  systemDisk_ = SystemDiskOfMap(MapTree());
  SetProgress(86);
  TclWinDiskDriveMap* map = DiskDriveMap();
  map->OnDeviceArrived = TMapDeviceEvent(this, &clCustomMainPageList::OnMapDeviceAdded);
  map->OnDeviceRemoved = TMapDeviceEvent(this, &clCustomMainPageList::OnMapDeviceRemoved);
  // Every device present now is announced: the disks and drives already attached.
  SyncDiskDriveMap();
  UpdateActivePage();
  SetMapTimerAttached(true);
  // Ticks start only after the first synchronisation and the page update, so none of them runs
  // against a half-prepared window.
  DiskDriveMapTimer()->SetEnabled(true);
  SetProgress(88);
  map->OnMessage = TMessageEvent(this, &clCustomMainPageList::OnWindowMessage);
  SetProgress(89);
  return true;
}

void clCustomMainPageList::SetMapTimerAttached(bool attached) {
  if (TTimer* timer = DiskDriveMapTimer()) {
    // Only the handler changes; whether the timer is enabled stays as it was.
    timer->SetOnTimer(attached ? TNotifyEvent(this, &clCustomMainPageList::OnTimer) : TNotifyEvent());
  }
}

bool clCustomMainPageList::CreateVersionLabel(TForm* parent) {
  if (!parent) return false;
  versionLabel_ = new TLabel(parent);
  versionLabel_->SetTransparent(true);
  versionLabel_->Font()->SetColor(kVersionColor);
  // A negative height sets the height of the characters themselves, without the internal leading.
  versionLabel_->Font()->SetHeight(-11);
  versionLabel_->Font()->SetName(L"Arial");
  versionLabel_->Font()->SetStyle(fsBold);
  versionLabel_->SetParent(parent);
  return true;
}

void clCustomMainPageList::OnTimer(TObject*) {
  TTimer* timer = DiskDriveMapTimer();
  if (!timer) return;
  timer->SetEnabled(false);
  SyncDiskDriveMap();
  PollUsbButtons();
  timer->SetEnabled(true);
}

void clCustomMainPageList::OnFirstActivate(TObject*) { activated_ = 1; }

void clCustomMainPageList::OnWindowMessage(TObject*, TMessageRecord& message) {
  if (message.Msg == WM_QUERYENDSESSION) {
    // A run writing to a disk refuses the end of the session; otherwise it may end.
    message.Result = runInProgress_ ? 0 : 1;
    message.Answered = true;
  }
}

void clCustomMainPageList::OnMapDeviceAdded(TObject*, clDevice* device) {
  if (!device) return;
  if (device->Kind() == kKindDisk) {
    OnDiskArrival(static_cast<clDisk*>(device));
  } else if (device->Kind() == kKindDrive) {
    OnDriveArrival(static_cast<clDrive*>(device));
  }
  // Comes after the handler, so handles opened while it worked do not stay open until the next
  // event.
  device->CloseHandles();
}

void clCustomMainPageList::OnMapDeviceRemoved(TObject*, clDevice* device) {
  if (!device) return;
  if (device->Kind() == kKindDisk) {
    OnDiskRemoval(static_cast<clDisk*>(device));
  } else if (device->Kind() == kKindDrive) {
    OnDriveRemoval(static_cast<clDrive*>(device));
  }
  device->CloseHandles();
}

clDisk* clCustomMainPageList::SystemDisk() {
  if (!systemDisk_ || systemDisk_->IsRemoved()) systemDisk_ = SystemDiskOfMap(MapTree());
  return systemDisk_;
}

bool clCustomMainPageList::OnDiskArrival(clDisk* disk) {
  if (!disk || !diskList_ || disk == SystemDisk()) return false;
  clFunctionDisk* entry = diskList_->AddDisk(disk);
  if (!entry) return false;
  // The hook runs before any drive is offered, so an override can prepare the entry first.
  OnDiskEntryAdded(entry);
  // The drives the map announced before their disk, and all others: OnDriveArrival
  // decides which belong to a listed disk.
  if (clDriveList* drives = DriveMapNode(MapTree())) {
    // A drive can reach OnDriveArrival more than once, from its own map event and from each disk
    // added here, so an override must bear repeats.
    for (clDrive* drive = drives->First(); drive; drive = static_cast<clDrive*>(drive->Next())) {
      if (!drive->IsRemoved()) OnDriveArrival(drive);
    }
  }
  return true;
}

bool clCustomMainPageList::OnDiskRemoval(clDisk* disk) {
  if (!disk) return false;
  // The map deletes the disk after this report: its address must not be kept.
  if (disk == systemDisk_) systemDisk_ = nullptr;
  // This test stands after the clearing of systemDisk_ because the pointer must be dropped even
  // when there is no list or no entry; the system disk never has one.
  if (!diskList_) return false;
  clFunctionDisk* entry = diskList_->FindEntryByDisk(disk);
  if (!entry) return false;
  // Called while the entry still exists, so an override can still read it and let go of it.
  OnDiskEntryRemoving(entry);
  diskList_->Delete(entry);
  return true;
}
