// The operating system's calls on Windows: a sleep on a high-resolution waitable timer (the system's timer at one
// millisecond where Windows has none), an address-space probe by VirtualAlloc, and SDL's sound drivers of Windows.
#include "System.h"

#include <windows.h>

#include <timeapi.h>

#include <cstdio>

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which MinGW-w64's headers do not name yet.
constexpr DWORD HighResolution = 0x00000002;

// The thread's timer, made once: high-resolution where Windows 10 (1803 on) has it, which wakes within a few
// microseconds of its time. Elsewhere a plain waitable timer, with the system's timer raised to one millisecond for
// the whole run (timeBeginPeriod), so that the sleep ends within a millisecond rather than the default 15.6 ms.
class TWaitableTimer {
public:
  TWaitableTimer() {
    FTimer = CreateWaitableTimerExW(nullptr, nullptr, HighResolution, TIMER_ALL_ACCESS);
    if (!FTimer) {
      FPeriodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
      FTimer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
  }
  ~TWaitableTimer() {
    if (FTimer) CloseHandle(FTimer);
    if (FPeriodRaised) timeEndPeriod(1);
  }
  TWaitableTimer(const TWaitableTimer&) = delete;
  TWaitableTimer& operator=(const TWaitableTimer&) = delete;

  void Sleep(std::uint64_t Nanoseconds) {
    LARGE_INTEGER Frequency, Now;
    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Now);
    const LONGLONG Until = Now.QuadPart + static_cast<LONGLONG>(static_cast<unsigned __int128>(Nanoseconds) *
                                                                static_cast<std::uint64_t>(Frequency.QuadPart) /
                                                                1000000000);
    // Due times are in units of 100 ns, negative for a time relative to now.
    LARGE_INTEGER Due;
    Due.QuadPart = -static_cast<LONGLONG>((Nanoseconds + 99) / 100);
    if (FTimer && SetWaitableTimer(FTimer, &Due, 0, nullptr, nullptr, FALSE))
      WaitForSingleObject(FTimer, INFINITE);
    else
      ::Sleep(static_cast<DWORD>((Nanoseconds + 999999) / 1000000));
    // The timer runs on the system's interrupt time, SDL's clock on the performance counter, and the two need not end
    // a wait at the same moment: whatever is left of it by the counter is waited out, yielding.
    while (QueryPerformanceCounter(&Now) && Now.QuadPart < Until) SwitchToThread();
  }

private:
  HANDLE FTimer = nullptr;
  bool FPeriodRaised = false;
};

}  // namespace

void SleepNanoseconds(std::uint64_t Nanoseconds) {
  thread_local TWaitableTimer Timer;
  Timer.Sleep(Nanoseconds);
}

bool AddressSpaceFree(std::size_t Bytes) {
  void* Probe = VirtualAlloc(nullptr, Bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (!Probe) return false;
  VirtualFree(Probe, 0, MEM_RELEASE);
  return true;
}

// WASAPI, the system's own sound path since Vista, then DirectSound; nothing of Windows' complains on standard error.
std::string SoundDrivers() { return "wasapi,directsound"; }

void SetUpStandardStreams() {
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // Handles given by the one who started the program (a redirection, a pipe) are kept as they are.
  const auto Leads = [](DWORD Which) {
    const HANDLE Handle = GetStdHandle(Which);
    return Handle != nullptr && Handle != INVALID_HANDLE_VALUE && GetFileType(Handle) != FILE_TYPE_UNKNOWN;
  };
  const bool Output = Leads(STD_OUTPUT_HANDLE), Error = Leads(STD_ERROR_HANDLE);
  if ((Output && Error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!Output) std::freopen("CONOUT$", "w", stdout);
  if (!Error && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void LockStandardError() { _lock_file(stderr); }

void UnlockStandardError() { _unlock_file(stderr); }
