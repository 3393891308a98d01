/*
 * Builds the window in code, a picture above two labelled combo boxes, and then the page list that
 * works on them. The page list comes last because its start-up reaches the controls through the
 * global pointer. Its result is kept in started_, which the caller reads before showing the form.
 * FormDestroy, hooked to OnDestroy, deletes the page list.
 */
#include "format/Frmformatmain.h"

#include "common/Formutil.h"
#include "format/Clformat32pagelist.h"
#include "ui/Application.h"
#include "ui/Combobox.h"
#include "ui/Image.h"
#include "ui/Label.h"

TFormFormatMain* FormFormatMain = nullptr;

namespace {

// A transparent label in the form's font (CreateTransparentLabel) at a place.
TLabel* NewLabel(TWinControl* form, int left, int top) {
  TLabel* label = CreateTransparentLabel(form);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

}  // namespace

TFormFormatMain::TFormFormatMain(TComponent* owner) : TForm(owner) {
  // The page list's start-up below reaches the form's controls through the global.
  FormFormatMain = this;
  SetCaption(L"Orvu FAT32 Format");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetClientWidth(314);
  SetClientHeight(244);
  SetColor(clWhite);
  SetPosition(poScreenCenter);
  Font()->SetName(L"MS Sans Serif");
  Font()->SetHeight(-11);

  ImageTitle = new TImage(this);
  ImageTitle->SetBounds(0, 0, 314, 75);
  ImageTitle->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), kFormatMainPictureId);
  ImageTitle->SetParent(this);
  LblDisk = NewLabel(this, 8, 88);
  ComboDisk = new TComboBox(this);
  ComboDisk->SetBounds(24, 104, 281, 21);
  ComboDisk->SetCursor(crHandPoint);
  ComboDisk->SetParent(this);
  LblDrive = NewLabel(this, 8, 144);
  ComboDrive = new TTntComboBox(this);
  ComboDrive->SetBounds(24, 160, 281, 21);
  ComboDrive->SetParent(this);
  OnDestroy = TNotifyEvent(this, &TFormFormatMain::FormDestroy);

  Format32PageList = new clFormat32PageList;
  started_ = Format32PageList->Initialize();
  // Terminate only asks for the end, so the constructor still completes and the form stays a valid
  // object.
  if (!started_ && Application) Application->Terminate();
}

TFormFormatMain::~TFormFormatMain() {
  // A form made later would have overwritten the global, and its pointer must stay.
  if (FormFormatMain == this) FormFormatMain = nullptr;
}

void TFormFormatMain::FormDestroy(TObject*) {
  delete Format32PageList;
  // Cleared so that a second call would delete null, which does nothing.
  Format32PageList = nullptr;
}
