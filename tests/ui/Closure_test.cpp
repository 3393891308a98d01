/*
 * Checks that a closure runs its code on the object it was bound to, be it a member function or a
 * plain function taking void*. Targets keep a running sum, so results depend on call order.
 * Unassigned closures are called and compared too.
 */
#include "ui/Closure.h"

#include <gtest/gtest.h>

namespace {

struct Target {
  int sum = 0;
  int Add(int x) { return sum += x; }
  int Twice(int x) { return sum += 2 * x; }
};

int AddTen(void* object, int x) { return static_cast<Target*>(object)->sum += 10 + x; }

TEST(Closure, CallsTheBoundMethodOnItsObject) {
  Target a, b;
  Closure<int(int)> add(&a, &Target::Add);
  Closure<int(int)> twice(&b, &Target::Twice);
  Closure<int(int)> plain(&a, &AddTen);
  EXPECT_EQ(add(3), 3);
  EXPECT_EQ(twice(3), 6);
  // Object a already holds 3 from add(3), so this gives 3 + 10 + 1 = 14.
  EXPECT_EQ(plain(1), 14);
  EXPECT_EQ(a.sum, 14);
  EXPECT_EQ(b.sum, 6);
}

TEST(Closure, UnassignedDoesNothingAndEqualityComparesCodeAndObject) {
  Closure<int(int)> none;
  EXPECT_FALSE(none.Assigned());
  EXPECT_EQ(none(5), 0);
  Closure<void()> nothing = nullptr;
  nothing();  // no effect, no crash

  Target a, b;
  EXPECT_TRUE(Closure<int(int)>(&a, &Target::Add) == Closure<int(int)>(&a, &Target::Add));
  EXPECT_TRUE(Closure<int(int)>(&a, &Target::Add) != Closure<int(int)>(&b, &Target::Add));
  EXPECT_TRUE(Closure<int(int)>(&a, &Target::Add) != Closure<int(int)>(&a, &Target::Twice));
  EXPECT_TRUE(none == Closure<int(int)>());
}

}  // namespace
