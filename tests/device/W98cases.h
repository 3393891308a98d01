// What the tests of the Windows 98 and ME disks and drives share: both systems as test
// parameters, and sectors of a recognisable pattern.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/simmachine/Clsimmachine.h"

inline std::string W98SystemName(const ::testing::TestParamInfo<clSimMachine::System>& info) {
  return info.param == clSimMachine::System::Windows98 ? "Windows98" : "WindowsMe";
}

inline auto W98Systems() { return ::testing::Values(clSimMachine::System::Windows98, clSimMachine::System::WindowsMe); }

// Sectors whose bytes differ from sector to sector and with the seed.
inline std::vector<uint8_t> SectorPattern(uint32_t sectors, uint8_t seed) {
  std::vector<uint8_t> data(static_cast<size_t>(sectors) * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + seed + i / 512);
  return data;
}
