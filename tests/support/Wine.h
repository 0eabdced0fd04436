// Whether the tests run under Wine rather than on Windows. Wine's
// DirectWrite (8.0) breaks no word inside that is wider than its line,
// where Windows' does; tests of such breaks say so and skip that part.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace testsupport {

inline bool UnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

inline constexpr const char* kNoWordBreaksUnderWine =
    "Wine's DirectWrite breaks no word inside that is wider than its line";

}  // namespace testsupport
