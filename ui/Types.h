// Plain value types of the class-library layer: colours, cursors, mouse and keyboard
// state, check-box states, text alignment and anchors.
#pragma once

#include <windows.h>

#include <cstdint>

// A colour as 0x00BBGGRR, or a system colour (high bit set, low byte the COLOR_ index).
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clPurple = 0x800080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBtnFace = 0x80000000u | COLOR_BTNFACE;
constexpr TColor clWindow = 0x80000000u | COLOR_WINDOW;
constexpr TColor clWindowText = 0x80000000u | COLOR_WINDOWTEXT;
constexpr TColor clGrayText = 0x80000000u | COLOR_GRAYTEXT;
// The RGB value of a colour, system colours resolved.
COLORREF ColorToRGB(TColor color);

// Mouse cursors of the controls.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and mouse buttons held during a mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;
// The shift state of a mouse message's wParam (MK_ flags), Alt read from the keyboard.
TShiftState ShiftStateFromMouse(WPARAM wp);
// The Shift, Ctrl and Alt keys held now, as the keyboard state of the message being handled.
TShiftState KeyboardShiftState();

// Edges of its parent that a control keeps its distance to when the parent is resized.
using TAnchors = unsigned;
constexpr TAnchors akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A check box's three states; cbGrayed is the third: partly ticked.
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Font styles, combined as bits.
using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
