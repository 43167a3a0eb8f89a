/*
 * Exercises the singleton holder with a class that counts its constructions and destructions and
 * can be told to throw or to ask for the instance while it is being built. The counts are shared
 * and no test resets them, so the exact numbers expected hold when each test starts in a fresh
 * process.
 */
#include "vellineutils/norv/singleton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace {

struct SCounts {
  int nConstructed = 0;
  int nDestroyed = 0;
  bool bThrow = false;
  bool bNest = false;
};
SCounts g_counts;

class CHeld : public norv::NorvSingleton<CHeld> {
 public:
  CHeld() {
    ++g_counts.nConstructed;
    if (g_counts.bThrow) throw std::runtime_error("construction failed");
    if (g_counts.bNest) {
      // Cleared before the nested call; otherwise each inner constructor would nest again without
      // end.
      g_counts.bNest = false;
      // The holder is still empty here, because the outer object is stored only after its
      // constructor returns, so this creates a second object.
      m_pNested = Instance();
    }
  }
  ~CHeld() override { ++g_counts.nDestroyed; }
  CHeld* m_pNested = nullptr;
};

static_assert(!std::is_copy_constructible<CHeld>::value, "holders are not copyable");
static_assert(!std::is_copy_assignable<CHeld>::value, "holders are not assignable");

}  // namespace

// The initializer makes this specialization a definition, not just a declaration.
template <>
boost::scoped_ptr<CHeld> norv::NorvSingleton<CHeld>::s_spInst{};

namespace {

TEST(NorvSingletonTest, CreatesOnceAndDestroysOnDemand) {
  CHeld* pFirst = CHeld::Instance();
  EXPECT_EQ(CHeld::Instance(), pFirst);
  EXPECT_EQ(g_counts.nConstructed, 1);
  CHeld::DestroyInstance();
  EXPECT_EQ(g_counts.nDestroyed, 1);
  CHeld::DestroyInstance();  // empty holder: nothing happens
  EXPECT_EQ(g_counts.nDestroyed, 1);
  CHeld::Instance();
  EXPECT_EQ(g_counts.nConstructed, 2);
  CHeld::DestroyInstance();
}

TEST(NorvSingletonTest, AFailedConstructionLeavesTheHolderEmpty) {
  g_counts.bThrow = true;
  EXPECT_THROW(CHeld::Instance(), std::runtime_error);
  g_counts.bThrow = false;
  CHeld* pHeld = CHeld::Instance();
  EXPECT_NE(pHeld, nullptr);
  EXPECT_EQ(g_counts.nConstructed, 2);
  // C++ runs no destructor for an object whose constructor threw.
  EXPECT_EQ(g_counts.nDestroyed, 0);
  CHeld::DestroyInstance();
}

TEST(NorvSingletonTest, ANestedInstanceIsReplacedByTheOuterOne) {
  g_counts.bNest = true;
  CHeld* pOuter = CHeld::Instance();
  EXPECT_EQ(g_counts.nConstructed, 2);
  EXPECT_EQ(g_counts.nDestroyed, 1);  // the nested one, after the outer was stored
  EXPECT_EQ(CHeld::Instance(), pOuter);
  CHeld::DestroyInstance();
}

}  // namespace
