// Loads, stores, arithmetic and an allocation: code that every kind of
// instrumentation touches.
#include <memory>

extern "C" __attribute__((visibility("default"))) int Tally(int nCount) {
  auto pTotal = std::make_unique<int>(0);
  for (int i = 1; i <= nCount; ++i) *pTotal += i;
  return *pTotal;
}
