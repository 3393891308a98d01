// An invisible, unpainted area that moves its window when dragged with the left mouse
// button: placed over a caption-less window's title strip.
#pragma once

#include "ui/Control.h"

class TclFormMove : public TControl {
 public:
  // Anchored left, top and right (it stretches with the window), size-all cursor, its
  // own mouse events bound to the three handlers below.
  explicit TclFormMove(TComponent* owner);

  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TObject* sender, TShiftState shift, int x, int y);
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

  bool Dragging() const { return dragging_; }

 private:
  // Moves the parent window by the distance from the point of the press.
  void MoveParent(int x, int y);

  bool dragging_ = false;
  int x_ = 0;
  int y_ = 0;
};
