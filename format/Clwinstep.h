// The progress step of the format dialog: a step whose every notification calls a
// closure with the step, so that the dialog refreshes its display (and processes
// window messages) while the formatter works.
#pragma once

#include "common/Clstep.h"
#include "ui/Closure.h"

class clWinStep;
using TStepEvent = Closure<void(clWinStep* step)>;

class clWinStep : public clStep {
 public:
  // Calls the closure, when one is set, with this step.
  void OnUpdate() override;

  TStepEvent OnStepUpdate;
};
