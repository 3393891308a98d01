// One action of an install or an uninstall (close a program, copy or delete a file,
// write a registry entry, install a driver, ...), run as a small state machine: the
// list calls DoStep once per pass, and the done-step count is both the progress and
// the item's current state. An item is finished when its done steps are not below its
// total steps. Items compare equal (IsSame) when they are of one type with one key, so
// that a list never holds the same action twice.
#pragma once

#include "common/Clorvuobject.h"

// Result codes of the setup engine and its items; any other non-zero value is a Win32
// error code.
constexpr int kSetupInitFailed = 20001;  // a state the item does not know; a driver item without a name
constexpr int kSetupNoMemory = 20002;    // an item could not be allocated
constexpr int kSetupCancelled = 20003;   // the run's cancel flag was set
constexpr int kSetupAppNotClosed = 20004;  // a running program did not close

// Type codes of the items (9 is not used).
enum : int {
  kSetupStopApp = 1,
  kSetupDeleteFile = 2,
  kSetupRemoveFolder = 3,
  kSetupCopyFile = 4,
  kSetupCreateShortcut = 5,
  kSetupCreateImage = 6,
  kSetupUnregStartrun = 7,
  kSetupRegUninstall = 8,
  kSetupInstallDriver = 10,
  kSetupUninstallDriver = 11,
};

class clSetupItem : public clOrvuObject {
 public:
  clSetupItem() = default;

  int TypeCode() const { return typeCode_; }
  int TotalSteps() const { return totalSteps_; }
  int DoneSteps() const { return doneSteps_; }
  bool RestartNeeded() const { return restartNeeded_; }
  bool IsFinished() const { return doneSteps_ >= totalSteps_; }

  // The name of the current step, for display; null here.
  virtual const char* GetStepName() { return nullptr; }
  // True when other is an item of this type with the same key; items of the base
  // type are never equal.
  virtual bool IsSame(clSetupItem* other) { return false; }
  // Performs the step that the done steps name and advances them; 0 or a result code.
  virtual int DoStep() { return kSetupInitFailed; }
  // Marks the item finished; the list calls it for a failing item when it goes on
  // after errors.
  virtual void Skip() { doneSteps_ = totalSteps_; }

 protected:
  void SetTypeCode(int code) { typeCode_ = code; }
  void SetTotalSteps(int total) { totalSteps_ = total; }
  void SetDoneSteps(int done) { doneSteps_ = done; }
  // The end of a step that leads on to next: returns rc, and the done steps become next
  // only when rc is 0 (a failed step is run again on the next pass).
  int StepTo(int rc, int next) {
    if (rc == 0) doneSteps_ = next;
    return rc;
  }
  void SetRestartNeeded() { restartNeeded_ = true; }
  void Finish() { doneSteps_ = totalSteps_; }
  // True when other has this item's type code and is of class T, which holds the key.
  template <class T>
  T* SameType(clSetupItem* other) const {
    return other && other->typeCode_ == typeCode_ ? dynamic_cast<T*>(other) : nullptr;
  }

 private:
  int typeCode_ = 0;
  int totalSteps_ = 0;
  int doneSteps_ = 0;
  bool restartNeeded_ = false;
};
