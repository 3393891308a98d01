// The message dialog as the programs' start-up makes it (CreateMsgDialog): owned by the
// application, the plain look, a white background, the button texts of the main
// program. Shared by the dialog's tests and its screenshot program.
#pragma once

#include "common/Frmmsgdialog.h"
#include "ui/Application.h"
#include "ui/Gradient.h"

inline TFormMsgDialog* CreateMsgDialogAsAtStartup(TApplication* app) {
  FormMsgDialog = new TFormMsgDialog(app);
  FormMsgDialog->SetTitleLogo(0);
  FormMsgDialog->JvGradient->SetStartColor(clWhite);
  FormMsgDialog->JvGradient->SetEndColor(clWhite);
  FormMsgDialog->OkTextId = 20004;
  FormMsgDialog->CancelTextId = 20005;
  FormMsgDialog->YesTextId = 20002;
  FormMsgDialog->NoTextId = 20003;
  return FormMsgDialog;
}
