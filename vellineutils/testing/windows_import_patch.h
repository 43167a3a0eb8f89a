// Test helper for Windows: redirects a function that a loaded module imports
// from a DLL, by rewriting the module's import address table, so that a test
// can see calls that the module makes into the system or the C runtime.
#ifndef VELLINEUTILS_TESTING_WINDOWS_IMPORT_PATCH_H_
#define VELLINEUTILS_TESTING_WINDOWS_IMPORT_PATCH_H_

#include <windows.h>

#include <cstring>

namespace velline_testing {

// Points every import named `szName` of `hModule` (whichever DLL it comes
// from) at `pHook`. Returns the function that the last of them pointed at
// before, or null when the module imports no such name.
inline void* PatchImport(HMODULE hModule, const char* szName, void* pHook) {
  BYTE* pBase = reinterpret_cast<BYTE*>(hModule);
  const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      pBase + reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const auto* pDll =
      reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress);
  void* pOld = nullptr;
  for (; pDll->Name != 0; ++pDll) {
    auto* pNames = reinterpret_cast<const IMAGE_THUNK_DATA*>(pBase + pDll->OriginalFirstThunk);
    auto* pSlots = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pDll->FirstThunk);
    for (; pNames->u1.AddressOfData != 0; ++pNames, ++pSlots) {
      if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal)) continue;
      const auto* pImport =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pBase + pNames->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(pImport->Name), szName) != 0) continue;
      DWORD dwProtect = 0;
      VirtualProtect(&pSlots->u1.Function, sizeof pSlots->u1.Function, PAGE_READWRITE, &dwProtect);
      pOld = reinterpret_cast<void*>(pSlots->u1.Function);
      pSlots->u1.Function = reinterpret_cast<ULONG_PTR>(pHook);
      VirtualProtect(&pSlots->u1.Function, sizeof pSlots->u1.Function, dwProtect, &dwProtect);
    }
  }
  return pOld;
}

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_WINDOWS_IMPORT_PATCH_H_
