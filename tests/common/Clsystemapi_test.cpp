/*
 * Checks that an override replaces a SystemApi entry only until its block ends, and that the
 * LoadLibraryA entry reaches a working function.
 */
#include "common/Clsystemapi.h"

#include <gtest/gtest.h>

namespace {

DWORD WINAPI FixedTick() { return 4242; }

TEST(SystemApi, OverrideLastsForItsScope) {
  DWORD (WINAPI* real)() = SystemApi.GetTickCount;
  {
    clScopedOverride<DWORD(WINAPI*)()> tick(SystemApi.GetTickCount, &FixedTick);
    EXPECT_EQ(SystemApi.GetTickCount(), 4242u);
  }
  EXPECT_EQ(SystemApi.GetTickCount, real);
  EXPECT_NE(SystemApi.LoadLibraryA("kernel32.dll"), nullptr);
}

}  // namespace
