// A label that stands for a web link: underlined, with the hand cursor; a click runs
// OnClick and then opens its link in the user's browser. Only web links are opened
// (http, https, ftp, mailto, or an address beginning "www."): a link that names a
// program or a file on the computer is refused, since the link comes from a file next
// to the program that anyone may edit.
#pragma once

#include <string>

#include "ui/Label.h"

class TLinkLabel : public TLabel {
 public:
  explicit TLinkLabel(TComponent* owner);

  const std::wstring& Link() const { return link_; }
  void SetLink(const std::wstring& link) { link_ = link; }

 protected:
  void DoClick() override;

 private:
  std::wstring link_;
};

// Whether a text is a web link that OpenWebLink opens.
bool IsWebLink(const std::wstring& link);
// Opens a web link with the shell's "open" verb; false for anything else or when the
// shell fails.
bool OpenWebLink(const std::wstring& link);
