// Loads and unloads vellineutils.dll (through the probe DLL that links it) and
// checks what Windows sees of the library's lifetime: every load starts from
// fresh statics, unloading with both holders held destroys the statics in
// the reverse order of their set-up and calls no notifier, and the library
// really leaves the process.
//
// The order of destruction is seen through the C++ runtime DLL, which stays
// loaded: its import of free is pointed at a function that notes each block
// (its address and first bytes) before freeing it. The statics whose storage
// is on the heap tell their place: the directory, the throttle's name, the
// CAppendixP object, its file name, the CAppendixA object, its file name.
// (The month names fit inside their strings and leave no trace.)
#include <gtest/gtest.h>
#include <windows.h>

#include <malloc.h>
#include <algorithm>
#include <cstring>
#include <string>

#include "vellineutils/testing/temp_dir.h"
#include "vellineutils/testing/windows_import_patch.h"

namespace {

struct FreedBlock {
  void* p;
  char achHead[MAX_PATH + 64];  // the block's first bytes (a path fits), zero-terminated
};

FreedBlock s_aFreed[4096];
std::size_t s_nFreed = 0;
bool s_bRecording = false;

typedef void (*FreeFn)(void*);
FreeFn s_fnFree = nullptr;

// Notes a block about to be freed, then frees it. Allocates nothing.
void RecordingFree(void* p) {
  if (s_bRecording && p != nullptr && s_nFreed < sizeof s_aFreed / sizeof s_aFreed[0]) {
    FreedBlock& block = s_aFreed[s_nFreed++];
    block.p = p;
    const std::size_t nCopy = std::min(_msize(p), sizeof block.achHead - 1);
    std::memcpy(block.achHead, p, nCopy);
    block.achHead[nCopy] = 0;
  }
  s_fnFree(p);
}

// Makes every block that the C++ runtime frees (for the library too) pass
// RecordingFree; once per process.
bool RecordRuntimeFrees() {
  if (s_fnFree == nullptr) {
    s_fnFree = reinterpret_cast<FreeFn>(velline_testing::PatchImport(
        GetModuleHandleW(L"libstdc++-6.dll"), "free", reinterpret_cast<void*>(&RecordingFree)));
  }
  return s_fnFree != nullptr;
}

std::ptrdiff_t FreedAt(const void* p) {
  for (std::size_t i = 0; i < s_nFreed; ++i) {
    if (s_aFreed[i].p == p) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The first block after `nAfter` that held exactly the string `strText`.
std::ptrdiff_t FreedTextAfter(std::ptrdiff_t nAfter, const std::string& strText) {
  for (std::size_t i = static_cast<std::size_t>(nAfter + 1); i < s_nFreed; ++i) {
    if (strText == s_aFreed[i].achHead) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The probe, which sits next to this program.
std::wstring ProbePath() {
  wchar_t awchPath[MAX_PATH];
  const DWORD nLength = GetModuleFileNameW(nullptr, awchPath, MAX_PATH);
  std::wstring strPath(awchPath, nLength);
  strPath.erase(strPath.find_last_of(L"\\/") + 1);
  return strPath + L"" VELLINE_LIFETIME_PROBE;
}

typedef void (*ProbeNameFiles)(const char*, const char*);
typedef void (*ProbeHoldBoth)(const char*, int*, void**, void**);

// The probe's function `szName`.
template <typename Function>
Function ProbeFunction(HMODULE hProbe, const char* szName) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(hProbe, szName)));
}

TEST(WindowsLifetimeTest, UnloadDestroysTheStaticsInReverseOrderWithoutNotifying) {
  ASSERT_TRUE(RecordRuntimeFrees());
  for (int nRound = 0; nRound < 5; ++nRound) {
    SCOPED_TRACE("round " + std::to_string(nRound));
    // Names and directory differ in every round and are too long for a
    // string's inner buffer, so that their storage is on the heap.
    const std::string strFileA = "appendix_a.lifetime." + std::to_string(nRound);
    const std::string strFileP = "appendix_p.lifetime." + std::to_string(nRound);
    velline_testing::TempDir dir;
    dir.Write(strFileA, "NAME \"DDE\" 1 NULL INTEGER 5\r\n");
    dir.Write(strFileP, "NAME\r\n");
    std::string strDirectory = dir.Path();
    if (strDirectory.back() != '\\') strDirectory += '\\';

    HMODULE hProbe = LoadLibraryW(ProbePath().c_str());
    ASSERT_NE(hProbe, nullptr) << "error " << GetLastError();
    auto fnNameFiles = ProbeFunction<ProbeNameFiles>(hProbe, "ProbeNameFiles");
    auto fnHoldBoth = ProbeFunction<ProbeHoldBoth>(hProbe, "ProbeHoldBoth");
    ASSERT_NE(fnNameFiles, nullptr);
    ASSERT_NE(fnHoldBoth, nullptr);
    int nNotifierCalls = 0;
    void* pAppendixA = nullptr;
    void* pAppendixP = nullptr;
    fnNameFiles(strFileA.c_str(), strFileP.c_str());
    fnHoldBoth(dir.Path().c_str(), &nNotifierCalls, &pAppendixA, &pAppendixP);
    // Attaching tells the notifier of NAME, which the list read from this
    // round's file in this round's directory: the statics were fresh.
    EXPECT_EQ(nNotifierCalls, 1);

    s_nFreed = 0;
    s_bRecording = true;
    EXPECT_TRUE(FreeLibrary(hProbe));
    s_bRecording = false;

    EXPECT_EQ(GetModuleHandleW(L"" VELLINE_LIBRARY), nullptr) << "library still loaded";
    EXPECT_EQ(nNotifierCalls, 1);
    const std::ptrdiff_t nDirectory = FreedTextAfter(-1, strDirectory);
    const std::ptrdiff_t nThrottle = FreedTextAfter(-1, "field validation errors");
    const std::ptrdiff_t nAppendixP = FreedAt(pAppendixP);
    const std::ptrdiff_t nFileP = FreedTextAfter(nAppendixP, strFileP);
    const std::ptrdiff_t nAppendixA = FreedAt(pAppendixA);
    const std::ptrdiff_t nFileA = FreedTextAfter(nAppendixA, strFileA);
    EXPECT_GE(nDirectory, 0);
    EXPECT_GT(nThrottle, nDirectory);
    EXPECT_GT(nAppendixP, nThrottle);
    EXPECT_GT(nFileP, nAppendixP);
    EXPECT_GT(nAppendixA, nFileP);
    EXPECT_GT(nFileA, nAppendixA);
  }
}

}  // namespace
