// Loads and unloads the shared library (through a probe module) and checks
// what unloading does to the objects the holders still hold: a held
// CAppendixP is destroyed before a held CAppendixA, no notifier is called,
// and the library really leaves the process.
//
// This program replaces the global allocation functions so that it can see,
// without allocating, in which order the library frees the two objects.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "vellineutils/testing/temp_dir.h"

namespace {

void* s_apFreed[65536];
std::size_t s_nFreed = 0;
bool s_bRecording = false;

void Record(void* p) {
  if (s_bRecording && p && s_nFreed < sizeof s_apFreed / sizeof s_apFreed[0])
    s_apFreed[s_nFreed++] = p;
}

std::ptrdiff_t FreedAt(void* p) {
  for (std::size_t i = 0; i < s_nFreed; ++i) {
    if (s_apFreed[i] == p) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

typedef void (*ProbeHoldBoth)(const char*, int*, void**, void**);

}  // namespace

void* operator new(std::size_t nSize) {
  if (void* p = std::malloc(nSize ? nSize : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined: g++ would otherwise see std::free called on memory from
// operator new at the call site, and warn (with --coverage, for example).
__attribute__((noinline)) void operator delete(void* p) noexcept {
  Record(p);
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  Record(p);
  std::free(p);
}

namespace {

TEST(LibraryLifetimeTest, UnloadDestroysTheListBeforeTheDictionaryWithoutNotifying) {
  velline_testing::TempDir dir;
  dir.Write("appendix_a", "NAME \"DDE\" 1 NULL INTEGER 5\n");
  dir.Write("appendix_p", "NAME\n");
  for (int nRound = 0; nRound < 20; ++nRound) {
    void* pProbe = dlopen(VELLINE_LIFETIME_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pProbe, nullptr) << dlerror();
    auto fnHoldBoth = reinterpret_cast<ProbeHoldBoth>(dlsym(pProbe, "ProbeHoldBoth"));
    ASSERT_NE(fnHoldBoth, nullptr);
    int nNotifierCalls = 0;
    void* pAppendixA = nullptr;
    void* pAppendixP = nullptr;
    fnHoldBoth(dir.Path().c_str(), &nNotifierCalls, &pAppendixA, &pAppendixP);
    EXPECT_EQ(nNotifierCalls, 1);  // attaching tells the notifier of NAME

    s_nFreed = 0;
    s_bRecording = true;
    EXPECT_EQ(dlclose(pProbe), 0);
    s_bRecording = false;

    EXPECT_EQ(dlopen(VELLINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "library still loaded";
    const std::ptrdiff_t nFreedP = FreedAt(pAppendixP);
    const std::ptrdiff_t nFreedA = FreedAt(pAppendixA);
    EXPECT_GE(nFreedP, 0);
    EXPECT_GT(nFreedA, nFreedP);
    EXPECT_EQ(nNotifierCalls, 1);
  }
}

}  // namespace
