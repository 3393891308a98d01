/*
 * Hands each progress notification of the step to its closure.
 */
#include "format/Clwinstep.h"

void clWinStep::OnUpdate() { OnStepUpdate(this); }
