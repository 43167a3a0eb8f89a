#include "vellineutils/testing/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed: the count is read only from the thread that does the work.
std::atomic<std::uint64_t> s_nAllocations{0};

void* CountedAllocation(std::size_t nSize) {
  s_nAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(nSize == 0 ? 1 : nSize);
}

void* CountedOrThrow(std::size_t nSize) {
  if (void* p = CountedAllocation(nSize)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace velline_testing {

std::uint64_t AllocationCount() { return s_nAllocations.load(std::memory_order_relaxed); }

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
