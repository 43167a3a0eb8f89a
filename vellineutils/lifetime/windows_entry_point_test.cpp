// The DLL's entry point, called directly in this program (which holds the
// library's code): on process attach it switches thread notifications off
// for its own module and reports success, also when the system refuses (as
// it does for a DLL with static thread-local storage, which MinGW-w64's
// start-up code gives every DLL); the other notifications only report
// success. The system call is seen through this program's imports.
#include <gtest/gtest.h>
#include <windows.h>

#include "vellineutils/testing/windows_import_patch.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID pReserved);

namespace {

int s_nDisableCalls = 0;
HMODULE s_hDisabled = nullptr;
BOOL s_bDisableResult = TRUE;

BOOL WINAPI RecordingDisableThreadLibraryCalls(HMODULE hModule) {
  ++s_nDisableCalls;
  s_hDisabled = hModule;
  return s_bDisableResult;
}

TEST(WindowsEntryPointTest, OnlyProcessAttachSwitchesThreadNotificationsOff) {
  ASSERT_NE(
      velline_testing::PatchImport(GetModuleHandleW(nullptr), "DisableThreadLibraryCalls",
                                   reinterpret_cast<void*>(&RecordingDisableThreadLibraryCalls)),
      nullptr)
      << "the library calls no DisableThreadLibraryCalls";
  const HINSTANCE hModule = GetModuleHandleW(nullptr);
  const struct {
    DWORD dwReason;
    BOOL bDisableResult;
    int nDisableCalls;
  } c_aCases[] = {{DLL_PROCESS_ATTACH, TRUE, 1},
                  {DLL_PROCESS_ATTACH, FALSE, 1},
                  {DLL_THREAD_ATTACH, TRUE, 0},
                  {DLL_THREAD_DETACH, TRUE, 0},
                  {DLL_PROCESS_DETACH, TRUE, 0}};
  for (const auto& c : c_aCases) {
    SCOPED_TRACE(testing::Message()
                 << "reason " << c.dwReason << ", system says " << c.bDisableResult);
    s_nDisableCalls = 0;
    s_hDisabled = nullptr;
    s_bDisableResult = c.bDisableResult;
    EXPECT_TRUE(DllMain(hModule, c.dwReason, nullptr));
    EXPECT_EQ(s_nDisableCalls, c.nDisableCalls);
    EXPECT_EQ(s_hDisabled, c.nDisableCalls != 0 ? hModule : nullptr);
  }
}

}  // namespace
