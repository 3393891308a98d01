// The name of a parameterised test case, made from its "what" text.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& info) {
  std::string name = info.param.what;
  for (char& c : name) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}
