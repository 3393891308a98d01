/*
 * Turns a click into a ShellExecuteW call, with IsWebLink deciding first whether the text may
 * reach the shell at all. An empty link matches no scheme and opens nothing.
 */
#include "ui/Linklabel.h"

#include <shellapi.h>

TLinkLabel::TLinkLabel(TComponent* owner) : TLabel(owner) {
  Font()->SetStyle(fsUnderline);
  SetCursor(crHandPoint);
}

void TLinkLabel::DoClick() {
  TLabel::DoClick();
  // Read after the inherited click has run, so a handler that calls SetLink changes what opens
  // now.
  OpenWebLink(link_);
}

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  const size_t n = wcslen(prefix);
  // The text must be longer than the prefix: a bare "mailto:" is no link.
  return text.size() > n && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), static_cast<int>(n), prefix,
                                           static_cast<int>(n)) == CSTR_EQUAL;
}

}  // namespace

bool IsWebLink(const std::wstring& link) {
  for (wchar_t c : link) {
    // Blanks and quotes would let the shell read a second argument.
    if (c <= L' ' || c == L'"') return false;
  }
  for (const wchar_t* scheme : {L"http://", L"https://", L"ftp://", L"mailto:", L"www."}) {
    if (StartsWith(link, scheme)) return true;
  }
  return false;
}

bool OpenWebLink(const std::wstring& link) {
  if (!IsWebLink(link)) return false;
  const std::wstring target = StartsWith(link, L"www.") ? L"http://" + link : link;
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32.
  return result > 32;
}
