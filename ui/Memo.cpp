#include "ui/Memo.h"

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
  width_ = 185;
  height_ = 89;
}

void TMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.style &= ~ES_AUTOHSCROLL;
  params.style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.style |= WS_VSCROLL;
  // Lines wrap at the width unless they can be scrolled sideways.
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.style |= WS_HSCROLL | ES_AUTOHSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  if (scrollBars_ == scrollBars) return;
  scrollBars_ = scrollBars;
  if (!HandleAllocated()) return;
  // The edit control reads its wrapping style only when it is made: the window is made
  // again with the text it holds.
  SetText(Text());
  RecreateWnd();
}

int TMemo::LineCount() const {
  const std::wstring text = Text();
  if (text.empty()) return 0;
  int lines = 1;
  for (size_t i = text.find(L"\r\n"); i != std::wstring::npos; i = text.find(L"\r\n", i + 2)) ++lines;
  // A text that ends with a line break has no further line.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0) --lines;
  return lines;
}

std::wstring TMemo::Line(int index) const {
  const std::wstring text = Text();
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = text.find(L"\r\n", start);
    if (start == std::wstring::npos) return std::wstring();
    start += 2;
  }
  const size_t end = text.find(L"\r\n", start);
  return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

void TMemo::AddLine(const std::wstring& line) {
  std::wstring text = Text();
  std::wstring added = line + L"\r\n";
  if (!text.empty() && text.compare(text.size() - std::min<size_t>(2, text.size()), 2, L"\r\n") != 0) {
    added = L"\r\n" + added;
  }
  if (!HandleAllocated()) {
    SetText(text + added);
    return;
  }
  // Replacing the empty selection at the end appends and scrolls the end into view.
  HWND window = Handle();
  const int end = GetWindowTextLengthW(window);
  SendMessageW(window, EM_SETSEL, end, end);
  SendMessageW(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
}

LRESULT TMemo::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETDLGCODE) {
    LRESULT code = TCustomEdit::WndProc(msg, wp, lp);
    if (wantTabs_) {
      code |= DLGC_WANTTAB;
    } else {
      code &= ~DLGC_WANTTAB;
    }
    if (!wantReturns_) code &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    return code;
  }
  return TCustomEdit::WndProc(msg, wp, lp);
}
