// Calls the shared library and, where the build allows it, replaces the
// global allocation functions, as the allocation tests do.
#include <cstdlib>
#include <new>

extern "C" int Tally(int nCount);

#if REPLACE_ALLOCATION
static int s_nAllocations = 0;
void* operator new(std::size_t nSize) {
  ++s_nAllocations;
  if (void* p = std::malloc(nSize ? nSize : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

int main() {
  if (Tally(10) != 55) return 1;
#if REPLACE_ALLOCATION
  if (s_nAllocations != 1) return 2;
#endif
  return 0;
}
