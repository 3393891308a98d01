// The fixture of tests that need an application object and a form (not shown).
#pragma once

#include <gtest/gtest.h>

#include "ui/Application.h"
#include "ui/Form.h"

namespace guitest {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    form = new TForm(&app);
  }
  TApplication app;
  TForm* form = nullptr;  // owned by app
};

}  // namespace guitest
