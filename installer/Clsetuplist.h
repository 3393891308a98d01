// The ordered list of setup items of an install or an uninstall, which owns them. Run
// takes the items strictly in order, one step per pass: a pass either performs the
// current item's next step or, when the item is finished, moves on to the next item;
// OnStep follows every pass, and the cancel flag is read after it. A failing step ends
// the run with its code, or, with continue-on-error, the failing item is skipped and
// the run goes on. Nothing is rolled back.
#pragma once

#include "common/Clorvuobjectlist.h"

class clSetupItem;

class clSetupList : public clOrvuObjectList {
 public:
  clSetupList() = default;

  // Called after every pass of a run; nothing here.
  virtual void OnStep() {}
  // Runs the items: 0, kSetupCancelled, or the code of the first failing step when the
  // run does not go on after errors.
  virtual int Run();

  // Appends the item and becomes its owner, unless an item already listed IsSame with
  // it: then the new item is deleted. A null item is ignored.
  void AddItem(clSetupItem* item);
  // Sums of the items' total and done steps.
  int GetTotalSteps() const;
  int GetDoneSteps() const;

  bool RestartNeeded() const { return restartNeeded_; }
  bool ContinueOnError() const { return continueOnError_; }
  void SetContinueOnError(bool value) { continueOnError_ = value; }
  // Read after every pass of a run; a run clears it when it starts.
  bool CancelRequested() const { return cancelRequested_; }
  void SetCancelRequested(bool value) { cancelRequested_ = value; }
  // The item the run is working on; null before a run and after its end.
  clSetupItem* CurrentItem() const { return currentItem_; }

 private:
  bool restartNeeded_ = false;
  bool continueOnError_ = false;
  bool cancelRequested_ = false;
  clSetupItem* currentItem_ = nullptr;
};
