/*
 * Turns a left-button drag on this control into moves of its parent window: the press stores the
 * point, and each move and the release shift the window by the distance from it.
 */
#include "common/Tclformmove.h"

#include "ui/Wincontrol.h"

TclFormMove::TclFormMove(TComponent* owner) : TControl(owner) {
  SetAnchors(akLeft | akTop | akRight);
  SetCursor(crSizeAll);
  OnMouseDown = TMouseEvent(this, &TclFormMove::MouseDown);
  OnMouseMove = TMouseMoveEvent(this, &TclFormMove::MouseMove);
  OnMouseUp = TMouseEvent(this, &TclFormMove::MouseUp);
}

void TclFormMove::MouseDown(TObject*, TMouseButton, TShiftState shift, int x, int y) {
  if (!(shift & ssLeft)) return;
  dragging_ = true;
  x_ = x;
  y_ = y;
}

void TclFormMove::MoveParent(int x, int y) {
  TWinControl* window = Parent();
  if (!window) return;
  // The area moves with the window, so the pressed point stays under the mouse.
  window->SetTop(window->Top() + (y - y_));
  // Pressed at x 10 with the mouse now at 13, the window goes 3 to the right.
  window->SetLeft(window->Left() + (x - x_));
}

void TclFormMove::MouseMove(TObject*, TShiftState shift, int x, int y) {
  if (dragging_ && (shift & ssLeft)) MoveParent(x, y);
}

void TclFormMove::MouseUp(TObject*, TMouseButton, TShiftState shift, int x, int y) {
  // shift holds the buttons still down, so releasing another button does not end the drag.
  if (!dragging_ || (shift & ssLeft)) return;
  dragging_ = false;
  MoveParent(x, y);
}
