// Counts the heap allocations of the whole benchmark program: the global
// operator new is replaced in allocation_counter.cpp, so every allocation made
// by the library (linked as a shared library) is counted as well.
#ifndef VELLINEUTILS_BENCH_ALLOCATION_COUNTER_H_
#define VELLINEUTILS_BENCH_ALLOCATION_COUNTER_H_

#include <cstdint>

namespace velline_bench {

// The number of calls of any form of operator new since the program started.
std::uint64_t AllocationCount();

}  // namespace velline_bench

#endif  // VELLINEUTILS_BENCH_ALLOCATION_COUNTER_H_
