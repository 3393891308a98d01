#include "common/Clcustomapppagelist.h"

#include "common/Frmmsgdialog.h"
#include "common/Msgutil.h"
#include "common/Product.h"
#include "common/Sysapiutil.h"
#include "common/Textutil.h"
#include "common/Winverutil.h"
#include "ui/Application.h"
#include "ui/Gradient.h"

namespace {
const int kMsgNotSupported = 20033;  // "%s does not support %s !"
}

clCustomAppPageList::clCustomAppPageList() { ShellApiLoad(); }

// The pages go first, while the shell functions are still bound: a page that saves its
// settings as it is destroyed still finds the data folder.
clCustomAppPageList::~clCustomAppPageList() {
  Clear();
  ShellApiFree();
}

bool clCustomAppPageList::CreateMessages() { return CreateMsgLanguages(); }

bool clCustomAppPageList::CreateMsgDialog() {
  if (!Application) return false;
  FormMsgDialog = new TFormMsgDialog(Application);
  FormMsgDialog->SetTitleLogo(0);
  FormMsgDialog->JvGradient->SetStartColor(RGB(255, 255, 255));
  FormMsgDialog->JvGradient->SetEndColor(RGB(255, 255, 255));
  return true;
}

bool clCustomAppPageList::Initialize() {
  if (!CreateMessages()) {
    // No language and no dialog exist yet: a fixed text in the system's message box.
    ShowErrorMsg(L"Allocate memory fail !");
    return false;
  }
  if (!CreateMsgDialog()) {
    OnInitFailed();
    return false;
  }
  SetProgress(5);
  if (!CheckSystem()) return false;  // the check reports for itself
  SetProgress(8);
  if (!CreateForms()) {
    OnInitFailed();
    return false;
  }
  SetProgress(10);
  if (!CreatePages()) {
    OnInitFailed();
    return false;
  }
  SetProgress(75);
  ApplyLanguage();
  SetProgress(80);
  return true;
}

void clCustomAppPageList::UpdateActivePage() {
  ApplyLanguage();
  clAppPageList::UpdateActivePage();
}

std::string clCustomAppPageList::GetVersionText() const {
  const char* version = VersionText(version_);
  return std::string("Ver ") + (version ? version : "");
}

bool IsSupportedWindowsVersion() {
  switch (GetWindowsVersion()) {
    case kWindows98:
    case kWindowsMe:
    case kWindows2000:
    case kWindowsXp:
    case kWindowsXpX64:
    case kWindowsVista:
    case kWindowsVistaX64:
      return true;
    default:
      return false;
  }
}

bool IsNotServerEdition() { return !IsServerEdition(); }

bool CheckSystemSupported() {
  const wchar_t* system = nullptr;
  if (!IsSupportedWindowsVersion()) {
    system = GetWindowsVersionName();
  } else if (!IsNotServerEdition()) {
    system = L"Windows Server";
  } else {
    return true;
  }
  ShowErrorMsg(WFormatStrStr(GetMsg(kMsgNotSupported), kProductNameW, system));
  return false;
}
