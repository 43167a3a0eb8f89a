// A warm C checker judges valid inserts beside an encoder without touching
// the heap. This program counts every allocation (it links the allocation
// counter).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/vellineutils_c.h"

namespace {

const unsigned char* Bytes(const char* szText) {
  return reinterpret_cast<const unsigned char*>(szText);
}

// A header and an identifier longer than any text kept without the heap.
bool CheckInsert(vu_checker* pChecker) {
  static const char c_szHeader[] = "PAGE.SAMPLE.WITH.A.LONG.NAME";
  static const char c_szId[] = "00000000000000000022";  // BID by its FID
  const vu_piece piece = {10, Bytes("1.0843"), 6};
  vu_error error;
  return vu_check_begin_insert(pChecker, c_szHeader, std::strlen(c_szHeader), &error) == VU_OK &&
         vu_check_add_field_value(pChecker, "BID", 3, Bytes("101 1/4"), 7, &error) == VU_OK &&
         vu_check_add_field_value(pChecker, c_szId, std::strlen(c_szId), Bytes("102"), 3, &error) ==
             VU_OK &&
         vu_check_add_field_partial_update(pChecker, "ROW64_4", 7, &piece, 1, &error) == VU_OK &&
         vu_check_problem_count(pChecker) == 0;
}

TEST(ValidInsertInC, IsCheckedWithoutAllocating) {
  vu_error error;
  ASSERT_EQ(vu_setup("../../examples/marketdata", 25, &error), VU_OK);
  vu_checker* pChecker = nullptr;
  ASSERT_EQ(vu_checker_create(&pChecker, &error), VU_OK);
  ASSERT_TRUE(CheckInsert(pChecker));
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  const bool bChecked = CheckInsert(pChecker);
  EXPECT_EQ(velline_testing::AllocationCount() - nBefore, 0u);
  EXPECT_TRUE(bChecked);
  vu_checker_destroy(pChecker);
}

}  // namespace
