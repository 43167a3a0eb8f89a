// A sink whose code lives in a module that is unloaded before the library:
// once the client has reset the sink, the library goes on logging and is
// torn down at the end of the process without touching the module's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/norv/log_sink.h"
#include "vellineutils/validation/validation.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
void* Load(const char* szPath) { return LoadLibraryA(szPath); }
void* Symbol(void* pModule, const char* szName) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(pModule), szName));
}
bool Unload(void* pModule) { return FreeLibrary(static_cast<HMODULE>(pModule)) != 0; }
bool IsLoaded(const char* szPath) { return GetModuleHandleA(szPath) != nullptr; }
#else
void* Load(const char* szPath) { return dlopen(szPath, RTLD_NOW | RTLD_LOCAL); }
void* Symbol(void* pModule, const char* szName) { return dlsym(pModule, szName); }
bool Unload(void* pModule) { return dlclose(pModule) == 0; }
bool IsLoaded(const char* szPath) { return dlopen(szPath, RTLD_NOW | RTLD_NOLOAD) != nullptr; }
#endif

typedef void (*AttachModuleSink)(int*);
typedef void (*ResetModuleSink)();

// Each validation logs one rejection line (well within the throttle's burst).
void LogOneLine() { IsValidEnumerated(std::string("not a number")); }

TEST(LogSinkUnload, ResetSinkLeavesNothingOfTheUnloadedModule) {
  void* pModule = Load(VELLINE_SINK_MODULE);
  ASSERT_NE(pModule, nullptr);
  auto fnAttach = reinterpret_cast<AttachModuleSink>(Symbol(pModule, "AttachModuleSink"));
  auto fnReset = reinterpret_cast<ResetModuleSink>(Symbol(pModule, "ResetModuleSink"));
  ASSERT_NE(fnAttach, nullptr);
  ASSERT_NE(fnReset, nullptr);
  int nModuleLines = 0;
  fnAttach(&nModuleLines);
  LogOneLine();
  EXPECT_EQ(nModuleLines, 1);
  fnReset();
  ASSERT_TRUE(Unload(pModule));
  ASSERT_FALSE(IsLoaded(VELLINE_SINK_MODULE)) << "module still loaded";

  // The library logs on, to standard error and then to a sink of this
  // program, and destroys that sink when the process ends.
  LogOneLine();
  std::vector<std::string> vecLines;
  norv::SetLogSink(
      [&vecLines](norv::ELogLevel, const std::string& strLine) { vecLines.push_back(strLine); });
  LogOneLine();
  EXPECT_EQ(vecLines.size(), 1u);
  EXPECT_EQ(nModuleLines, 1);
  norv::SetLogSink(norv::LogSink());
}

}  // namespace
