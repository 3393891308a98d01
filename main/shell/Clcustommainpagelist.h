// The page-list base of the two main windows (Kelvora's and Gravolt's): the device side
// of a main window. After the common start-up steps it creates and opens the global
// device map with its 100 ms timer, creates the window's list of product disks through
// a factory the program overrides, and turns the map's arrival and removal events into
// disk and drive operations that keep the list in step with the map.
//
// Rules it keeps:
// - The system disk never gets an entry. It is never kept from start-up: the field is
//   cleared when that disk's removal is reported and looked up again in the map when it
//   is not known (after a suspend and resume every disk is a new object, and a deleted
//   disk's address may be taken by another).
// - The timer's tick disables the timer while it synchronises the map and polls the
//   buttons, so ticks never nest. A long run detaches the tick (SetMapTimerAttached) so
//   that no device it works on is deleted under it, and attaches it again at its end.
// - While a run is in progress the end of the Windows session is refused (a logoff must
//   not kill a half-written disk); otherwise it is allowed.
// - It includes nothing else of main/shell/: Gravolt uses it too.
#pragma once

#include "common/Clcustomapppagelist.h"
#include "device/Tclwinmessage.h"

class TForm;
class TLabel;
class TObject;
class clDevice;
class clDisk;
class clDrive;
class clFunctionDisk;
class clKelvoraDiskList;

class clCustomMainPageList : public clCustomAppPageList {
 public:
  // No system error boxes for drives without media, for the whole process.
  clCustomMainPageList();
  // Deletes the disk list, then the map's timer and the map.
  ~clCustomMainPageList() override;

  // The common start-up, then the map, the disk list and the timer (progress 85 to 89).
  bool Initialize() override;
  // The base dialog with the OK, Cancel, Yes and No texts.
  bool CreateMsgDialog() override;
  // Message 20031 "Allocated memory fail !".
  void OnInitFailed() override;

  // The window's list of product disks; false here (a program must override it).
  virtual bool CreateDiskList() { return false; }
  // The map timer's tick: timer off, map synchronised, buttons polled, timer on.
  virtual void OnTimer(TObject* sender);
  virtual void OnFirstActivate(TObject* sender);
  // Every message of the map's hidden window, after the map's own handling.
  virtual void OnWindowMessage(TObject* sender, TMessageRecord& message);
  // Hooks around the disk list's changes; nothing here.
  virtual void OnDiskEntryRemoving(clFunctionDisk* entry) {}
  virtual void OnDiskEntryAdded(clFunctionDisk* entry) {}
  // A map disk arrived: a product disk (not the system disk) gets an entry, and every
  // present drive is offered again. False when no entry was made.
  virtual bool OnDiskArrival(clDisk* disk);
  // A map disk goes: its entry is deleted. False when it had none.
  virtual bool OnDiskRemoval(clDisk* disk);
  virtual bool OnDriveArrival(clDrive* drive) { return true; }
  virtual bool OnDriveRemoval(clDrive* drive) { return true; }
  virtual void PollUsbButtons() {}

  // A grey label (Arial, bold, 11 pixels) on the form for the version text; false when
  // it cannot be made. The program sets its text and place.
  bool CreateVersionLabel(TForm* parent);
  TLabel* VersionLabel() const { return versionLabel_; }

  // The map closures.
  void OnMapDeviceAdded(TObject* sender, clDevice* device);
  void OnMapDeviceRemoved(TObject* sender, clDevice* device);

  // Attaches or detaches the map timer's tick (a long run detaches it).
  void SetMapTimerAttached(bool attached);
  // A run that must not be cut by the end of the session.
  void SetRunInProgress(bool running) { runInProgress_ = running; }
  bool RunInProgress() const { return runInProgress_; }

  bool Activated() const { return activated_ != 0; }
  clKelvoraDiskList* DiskList() const { return diskList_; }
  // The system disk as last found in the map: looked up again when none is known or the
  // one known is flagged removed.
  clDisk* SystemDisk();

 protected:
  void SetActivated(bool activated) { activated_ = activated ? 1 : 0; }
  // The list made by CreateDiskList; owned from then on.
  void SetDiskList(clKelvoraDiskList* list) { diskList_ = list; }

 private:
  uint8_t activated_ = 0;
  TLabel* versionLabel_ = nullptr;  // owned by its form
  clDisk* systemDisk_ = nullptr;    // the map's; compared by identity, never owned
  clKelvoraDiskList* diskList_ = nullptr;
  bool runInProgress_ = false;
};
