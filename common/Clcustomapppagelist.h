// The application object of every windowed program: a page list that runs the fixed
// start-up steps (message languages, message dialog, system check, forms, pages,
// language texts) and reports a start-up progress value after each of them. Each
// program derives its own list and fills in the steps.
#pragma once

#include <cstdint>
#include <string>

#include "common/Clapppagelist.h"

class TForm;

class clCustomAppPageList : public clAppPageList {
 public:
  // Binds the run-time shell and kernel functions for the life of the object; the
  // destructor destroys the pages before it releases them.
  clCustomAppPageList();
  ~clCustomAppPageList() override;

  // The start-up sequence. False ends the program before its message loop runs.
  bool Initialize() override;
  // Applies the language, then updates the active page.
  void UpdateActivePage() override;

  virtual bool CreateForms() { return false; }
  // The program's system check; every program overrides it.
  virtual bool CheckSystem() { return false; }
  virtual bool CreateMessages();
  virtual bool CreateMsgDialog();
  // Called when the dialog, form or page step fails.
  virtual void OnInitFailed() {}
  virtual void ApplyLanguage() {}
  // The start-up progress in percent.
  virtual void SetProgress(int percent) {}

  uint32_t Version() const { return version_; }
  void SetVersion(uint32_t version) { version_ = version; }
  // "Ver 2.00.21" for version 20021.
  std::string GetVersionText() const;

  // The program's main form, set by its creator before Initialize; not owned.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }

 private:
  uint32_t version_ = 0;
  TForm* mainForm_ = nullptr;
};

// Windows 98, ME, 2000, XP, XP x64, Vista and Vista x64.
bool IsSupportedWindowsVersion();
bool IsNotServerEdition();
// The system check of Kelvora, Gravolt and Setup: on an unsupported Windows or a server
// edition, message 20033 "%s does not support %s !" and false.
bool CheckSystemSupported();
