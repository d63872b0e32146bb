// Loaded with LD_PRELOAD by the end-to-end cases: the time of day that the C++ library reads stands still, so that
// two runs of the game seed their levels alike and their pictures can be compared pixel for pixel. The Windows build
// under Wine reads it through Wine's ntdll, which asks the same clock: there it stands still too.
#include <dlfcn.h>
#include <time.h>

#include <cstring>

namespace {

using TClockGetTime = int (*)(clockid_t, timespec*);

// Whether the caller lives in the C++ library: std::chrono::system_clock is the game's only reader of the time of
// day; the window system's and the renderer's own clocks go on. Under Wine the Windows C++ library's reading comes
// through Wine's ntdll.so (its time of day; its timers run on the monotonic clock).
bool FromTheCxxLibrary(const void* Caller) {
  Dl_info Info{};
  return dladdr(Caller, &Info) != 0 && Info.dli_fname &&
         (std::strstr(Info.dli_fname, "libstdc++") || std::strstr(Info.dli_fname, "/ntdll.so"));
}

}  // namespace

extern "C" int clock_gettime(clockid_t Clock, timespec* Time) {
  static const auto Real = reinterpret_cast<TClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
  if (Clock == CLOCK_REALTIME && FromTheCxxLibrary(__builtin_return_address(0))) {
    Time->tv_sec = 1767225600;  // 2026-01-01 00:00:00 UTC
    Time->tv_nsec = 0;
    return 0;
  }
  return Real ? Real(Clock, Time) : -1;
}
