// The few calls of the operating system that the portable files need; each system answers them in its corner
// (linux/System.cpp, windows/System.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sleeps for so many nanoseconds of the monotonic clock in one wake-up; a signal does not cut it short. Precise to
// well under a millisecond where the system allows it: the last millisecond before a tick passes in it.
void SleepNanoseconds(std::uint64_t Nanoseconds);

// Whether so many bytes of address space are free now (the limit a process may be held to): asked by taking them and
// giving them back at once, never touched.
bool AddressSpaceFree(std::size_t Bytes);

// SDL's audio drivers to try, in order, where the user names none; quiets the sound system's own complaints on
// standard error first, where it has any.
std::string SoundDrivers();

// Standard output and error as the program writes them: standard error unbuffered, so that each line goes out whole
// as it is said (Windows' C library buffers it where it leads to a file or a pipe); and where the program was started
// from a console that it does not write to already (a Windows program of its own kind opens none), both go to that
// console, so that --help and --version answer there. Nothing to do on Linux.
void SetUpStandardStreams();

// Standard error held by this thread while it writes one line, so that two threads' lines never mix.
void LockStandardError();
void UnlockStandardError();
