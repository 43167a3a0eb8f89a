/*
 * The replaced forms of operator new all go through CountedAllocation, which numbers the call and
 * either takes memory from malloc or returns null for the number chosen by FailNthAllocation. The
 * throwing forms turn that null into std::bad_alloc, while the nothrow forms hand it on. Each
 * delete calls free, which matches malloc.
 */
#include "vellineutils/testing/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed: the count is read only from the thread that does the work.
std::atomic<std::uint64_t> s_nAllocations{0};
// The number of the allocation that fails; 0 for none.
std::atomic<std::uint64_t> s_nFailing{0};

void* CountedAllocation(std::size_t nSize) {
  const std::uint64_t nNumber = s_nAllocations.fetch_add(1, std::memory_order_relaxed) + 1;
  // Numbers start at 1, so a stored 0 matches no allocation. A failed call has used up its number
  // too.
  if (nNumber == s_nFailing.load(std::memory_order_relaxed)) {
    s_nFailing.store(0, std::memory_order_relaxed);
    return nullptr;
  }
  // malloc(0) may return null, which the callers would take for a failure.
  return std::malloc(nSize == 0 ? 1 : nSize);
}

void* CountedOrThrow(std::size_t nSize) {
  if (void* p = CountedAllocation(nSize)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace velline_testing {

std::uint64_t AllocationCount() { return s_nAllocations.load(std::memory_order_relaxed); }

void FailNthAllocation(std::uint64_t nNth) {
  // With 10 calls counted, an nNth of 1 stores 11, the number the next call gets.
  s_nFailing.store(nNth == 0 ? 0 : AllocationCount() + nNth, std::memory_order_relaxed);
}

}  // namespace velline_testing

void* operator new(std::size_t nSize) { return CountedOrThrow(nSize); }
void* operator new[](std::size_t nSize) { return CountedOrThrow(nSize); }
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
  return CountedAllocation(nSize);
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
  return CountedAllocation(nSize);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
