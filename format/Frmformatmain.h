// The main window of Gravolt: the product disks in one list and, for the selected disk,
// "Whole Disk" followed by the disk's drive letters in a second one, with Start (the
// format dialog for the selection) and Close. The page list (clFormat32PageList) fills
// both lists and keeps them current as disks and drives come and go.
//
// Constructing the form constructs the page list, which runs the program's start-up;
// a start-up that fails asks the application to end. Destroying the form deletes the
// page list, and with it the disk list, the device map and its timer.
#pragma once

#include "ui/Form.h"

class TComboBox;
class TImage;
class TLabel;
class TTntComboBox;

// The bitmap at the top of the window.
constexpr int kFormatMainPictureId = 21390;

class TFormFormatMain : public TForm {
 public:
  explicit TFormFormatMain(TComponent* owner);
  ~TFormFormatMain() override;

  void FormDestroy(TObject* sender);

  TImage* ImageTitle = nullptr;
  TLabel* LblDisk = nullptr;
  TComboBox* ComboDisk = nullptr;
  TLabel* LblDrive = nullptr;
  TTntComboBox* ComboDrive = nullptr;

  // False when the program's start-up failed.
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

// The program's main form; set while it exists.
extern TFormFormatMain* FormFormatMain;
