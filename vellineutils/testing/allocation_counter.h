// Counts the heap allocations of a whole program, and fails one on request: a
// program that links allocation_counter.cpp has its global operator new
// replaced, so every allocation, the library's included (static or shared),
// is counted.
#ifndef VELLINEUTILS_TESTING_ALLOCATION_COUNTER_H_
#define VELLINEUTILS_TESTING_ALLOCATION_COUNTER_H_

#include <cstdint>

namespace velline_testing {

// The number of calls of any form of operator new since the program started.
std::uint64_t AllocationCount();

// Makes the `nNth` allocation from now on (counting from 1) fail as when
// memory runs out: operator new raises std::bad_alloc, its nothrow forms
// return null. 0 fails none; the failure is used up once it has happened.
void FailNthAllocation(std::uint64_t nNth);

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_ALLOCATION_COUNTER_H_
