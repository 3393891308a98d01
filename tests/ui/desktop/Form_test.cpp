// Forms shown on the screen: centred at their first show, activated, the active form.
#include <gtest/gtest.h>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Form.h"

namespace {

struct Activations {
  int n = 0;
  void Activated(TObject*) { ++n; }
};

TEST(FormOnScreen, CentredAtItsFirstShowAndTheActiveFormIsKnown) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  auto* a = new TForm(&app);
  auto* b = new TForm(&app);
  a->SetBorderStyle(bsSingle);
  a->SetBounds(0, 0, 409, 280);
  a->SetPosition(poScreenCenter);
  Activations activations;
  a->OnActivate = TNotifyEvent(&activations, &Activations::Activated);
  a->Show();
  guitest::Pump(100);
  EXPECT_EQ(a->Left(), (GetSystemMetrics(SM_CXSCREEN) - 409) / 2);
  EXPECT_EQ(a->Top(), (GetSystemMetrics(SM_CYSCREEN) - 280) / 2);
  EXPECT_EQ(app.ActiveForm(), a);
  EXPECT_EQ(activations.n, 1);
  b->SetBounds(10, 10, 100, 100);
  b->Show();
  guitest::Pump(100);
  EXPECT_EQ(app.ActiveForm(), b);
  // Moved and shown again: it stays where it was put.
  a->Hide();
  a->SetBounds(20, 30, 409, 280);
  a->Show();
  guitest::Pump(100);
  EXPECT_EQ(a->Left(), 20);
  EXPECT_EQ(activations.n, 2);
  EXPECT_EQ(app.ActiveForm(), a);
  delete a;
  EXPECT_NE(app.ActiveForm(), a);
}

}  // namespace
