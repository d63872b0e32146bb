// The operating system's calls on Linux: the monotonic clock's absolute sleep, an address-space probe by mmap, and
// the sound servers' order with ALSA's own complaints silenced.
#include "System.h"

#include <cstdio>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

namespace {

// ALSA writes its own complaints ("ALSA lib pcm.c:...") to standard error while SDL probes for a card; the
// failure that matters reaches the player once, in our own words. Loaded by name, so the game runs without ALSA.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  void* Library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!Library) return;
  using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using TSetHandler = int (*)(THandler);
  auto Set = reinterpret_cast<TSetHandler>(dlsym(Library, "snd_lib_error_set_handler"));
  // The library stays loaded to the end: SDL loads the same one, and the handler must outlive its use.
  if (Set) Set(QuietAlsa);
}

// Play to the first sample at a PipeWire null sink (bench/sound_servers.sh, 60 s of plays each, 512 frames): SDL's
// pipewire driver p50 14.5 ms, p99 22.8 ms; SDL's pulseaudio driver through pipewire-pulse p50 24.6 ms, p99 33.6 ms.
constexpr bool PreferPipeWire = true;

// Whether a PipeWire server answers on this session's socket.
bool PipeWireRuns() {
  const char* Remote = std::getenv("PIPEWIRE_REMOTE");
  std::string Path = Remote && *Remote ? Remote : "pipewire-0";
  if (Path.front() != '/') {
    const char* Dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!Dir || !*Dir) Dir = std::getenv("XDG_RUNTIME_DIR");
    if (!Dir || !*Dir) return false;
    Path = std::string(Dir) + "/" + Path;
  }
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode);
}

bool Exists(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0;
}

// Whether ALSA has anything to play on: a sound card's playback device, or a configuration of the user's or the
// system's own, which may lead elsewhere through a plugin. Without either every opening fails, and SDL's ALSA driver
// would keep a thread for the whole run that wakes ten times a second to look for cards.
bool AlsaCanPlay() {
  if (const char* Path = std::getenv("ALSA_CONFIG_PATH"); Path && *Path) return true;
  std::vector<std::string> Configurations{"/etc/asound.conf"};
  if (const char* Home = std::getenv("HOME"); Home && *Home) {
    Configurations.push_back(std::string(Home) + "/.asoundrc");
    Configurations.push_back(std::string(Home) + "/.config/alsa/asoundrc");
  }
  if (const char* Config = std::getenv("XDG_CONFIG_HOME"); Config && *Config)
    Configurations.push_back(std::string(Config) + "/alsa/asoundrc");
  for (const std::string& Path : Configurations)
    if (Exists(Path)) return true;
  DIR* Devices = opendir("/dev/snd");
  if (!Devices) return false;
  bool Found = false;
  while (const dirent* Entry = readdir(Devices)) {
    const std::string Name = Entry->d_name;
    if (Name.rfind("pcmC", 0) == 0 && Name.back() == 'p') Found = true;
  }
  closedir(Devices);
  return Found;
}

}  // namespace

void SleepNanoseconds(std::uint64_t Nanoseconds) {
  // An absolute wake-up on the monotonic clock, so that a signal's interruption resumes towards the same moment.
  timespec Wake{};
  if (clock_gettime(CLOCK_MONOTONIC, &Wake) != 0) return;
  const std::uint64_t At =
      static_cast<std::uint64_t>(Wake.tv_sec) * 1000000000 + static_cast<std::uint64_t>(Wake.tv_nsec) + Nanoseconds;
  Wake.tv_sec = static_cast<time_t>(At / 1000000000);
  Wake.tv_nsec = static_cast<long>(At % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Wake, nullptr) == EINTR) {
  }
}

bool AddressSpaceFree(std::size_t Bytes) {
  void* Probe = mmap(nullptr, Bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Probe == MAP_FAILED) return false;
  munmap(Probe, Bytes);
  return true;
}

// PulseAudio (PipeWire's PulseAudio layer too), then ALSA where it can play, or SDL's pipewire driver first where a
// PipeWire server runs and PreferPipeWire says it is the nearer way to the sink.
std::string SoundDrivers() {
  SilenceAlsa();
  std::string Drivers = PreferPipeWire && PipeWireRuns() ? "pipewire,pulseaudio" : "pulseaudio";
  if (AlsaCanPlay()) Drivers += ",alsa";
  return Drivers;
}

void SetUpStandardStreams() {}

void LockStandardError() { flockfile(stderr); }

void UnlockStandardError() { funlockfile(stderr); }
