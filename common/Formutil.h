// Placing and preparing the suite's windows, and creating their controls in one call
// with the settings every caller relies on. Every function does nothing (or returns
// null) for a null control.
#pragma once

#include <windows.h>

class TControl;
class TWinControl;
class TForm;
class TLabel;
class TShape;
class TPopupMenu;
class TclFormMove;
class TclCaptionCheckBox;
class TclLabelButton;
class TclHotImageButton;

// The work area of the screen (SPI_GETWORKAREA), or the whole screen with its origin at
// 0, 0 when the system cannot tell it.
RECT GetWorkArea();
// Places the control at the bottom-right corner of the work area (of the screen when
// the work area cannot be read).
void MoveToWorkAreaCorner(TControl* control);
// Centres the control in the work area (in the screen when it cannot be read); halves
// are truncated toward zero.
void CenterInWorkArea(TControl* control);
// Removes the window's caption bar and border; the window keeps its client size.
void RemoveCaption(TWinControl* control);
// An area at 0, 0 of the form, of the given size, that moves the form when dragged.
TclFormMove* AddFormMover(TForm* form, int width, int height);
// Pops the menu up at the mouse cursor, the active form brought to the foreground first.
void PopupAtCursor(TPopupMenu* menu);

// The control factories: the parent is also the owner of what they create.
// A transparent, auto-sized label in the parent's font.
TLabel* CreateTransparentLabel(TWinControl* parent);
// The same with the caption " ".
TLabel* CreateTransparentTntLabel(TWinControl* parent);
// A frame over the control's whole client area (outline only) that follows its size.
TShape* CreateFrameShape(TWinControl* control);
// A caption check box with its four bitmaps, showing its state bitmap on the parent.
TclCaptionCheckBox* CreateCaptionCheckBox(TWinControl* parent, int checkedId, int checkedDisabledId,
                                          int uncheckedId, int uncheckedDisabledId);
// A label button of 100 x 24 on the parent, opaque, in front.
TclLabelButton* CreateLabelButton(TWinControl* parent);
// A hot image button with its three bitmaps, showing its normal bitmap on the parent.
TclHotImageButton* CreateHotImageButton(TWinControl* parent, int normalId, int disabledId, int hoverId);
