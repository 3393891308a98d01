// The system's multi-line edit control holding UTF-16 lines: words wrap at its width
// unless it has a horizontal scroll bar, and it may have vertical and horizontal scroll
// bars. Added lines go at the end (a text with line breaks makes several lines), and
// the view follows them. Tab moves the focus on unless WantTabs; Enter makes a new line
// while WantReturns (the default), else it goes to the form's default button.
#pragma once

#include <string>

#include "ui/Edit.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner);

  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars);
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool want) { wantTabs_ = want; }
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool want) { wantReturns_ = want; }

  int LineCount() const;
  std::wstring Line(int index) const;
  // Appends a line (or, with line breaks in it, several) at the end.
  void AddLine(const std::wstring& line);
  void Clear() { SetText(std::wstring()); }

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  TScrollStyle scrollBars_ = ssNone;
  bool wantTabs_ = false;
  bool wantReturns_ = true;
};
