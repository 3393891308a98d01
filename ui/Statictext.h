// The system's static text control: one UTF-16 text aligned left, centred or right, in
// no border, a single line border or a sunken border, in its parent's colour and its
// font's colour. Not a tab stop.
#pragma once

#include <string>

#include "ui/Wincontrol.h"

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TStaticText : public TWinControl {
 public:
  explicit TStaticText(TComponent* owner);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TStaticBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TStaticBorderStyle style);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  DWORD TextStyle() const;

  std::wstring caption_;
  TAlignment alignment_ = taLeftJustify;
  TStaticBorderStyle borderStyle_ = sbsNone;
};
