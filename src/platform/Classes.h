// The base of every platform object: ownership of components, names, loading, the platform's errors, the command
// line and the one way to standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::span<const std::uint8_t>;

// Bytes compiled into the program (the pictures, waves and icon the game carries, the fallback font).
struct TEmbeddedFile {
  const unsigned char* Data;
  std::size_t Size;
  TBytes Bytes() const { return {Data, Size}; }
};

class TObject {
public:
  virtual ~TObject() = default;
};

// An error raised by the platform. The application shows it in its error box and goes on.
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  TComponent* Owner() const { return FOwner; }
  TComponent* FindComponent(std::string_view AName) const;
  const std::vector<TComponent*>& Components() const { return FComponents; }

  // Called once all components of a form definition hold their stored settings and links.
  virtual void Loaded() {}
  // The application became active (one of its windows has the focus) or inactive.
  virtual void ActiveChanged(bool /*Active*/) {}
  // Calls ActiveChanged on this component and everything it owns.
  void NotifyActiveChanged(bool Active);

private:
  TComponent* FOwner;
  // Owned components in creation order; destroyed in reverse order.
  std::vector<TComponent*> FComponents;
};

// The command line: ParamStr(0) is the program's own path.
void SetCommandLine(int Argc, const char* const* Argv);
int ParamCount();
std::string ParamStr(int Index);

// Writes one line to standard error: "pellimore: ", then Text with its control bytes escaped (\n, \t, \xNN), so
// that nothing a message carries along (a file's bytes, a name from outside) can break the line or move the
// terminal's cursor. Every message of the program goes this way.
// A message that ends in SDL's "Out of memory" is the program's last: it then ends with exit code 1 (see OutOfMemory).
void Say(std::string_view Text);
// Whether a failure's reason is the one SDL gives for every allocation that failed.
bool OutOfMemory(std::string_view Text);
// What a failure says: its message, and for an allocation of ours that failed (std::bad_alloc, whose message is
// "std::bad_alloc") SDL's words for the same, so that said, it too is the program's last line.
const char* ReasonOf(const std::exception& E);
// SDL's reason for its last failure (SDL_GetError, SDL_ttf's TTF_GetError), never null. Short of memory, SDL 2.26
// gives null: SDL_SetError marks the error as set and then allocates the buffer for its message, and where that fails
// on a thread that has no buffer yet (it has said no reason before) the buffer stays null; where even the thread's
// error record cannot be allocated, SDL writes to a shared record that never has a buffer. A font that could not be
// opened at 52 MB under ulimit -v crashed the game in the string built from that null. The reason is then the
// allocation, in SDL's own words, which end the program wherever they are said.
std::string SDLError();
// Whether the SDL running in this process (SDL_GetVersion: the library loaded, not the headers built against) is
// the release Major.Minor.Patch or a later one.
bool RunningSdlFrom(int Major, int Minor, int Patch);
// The same, for a failure of SDL's: "pellimore: Doing: " and SDL's own reason.
void SaySDLError(std::string_view Doing);
// Takes SDL's error record for the calling thread, with room in it for a reason of 255 bytes, while there is memory:
// each thread of ours calls it before anything else of SDL's. Short of memory, SDL 2.26 recurses until the stack
// runs out (SIGSEGV) where it cannot allocate a thread's record, since the thread-local storage that would hold it
// fails and says so through that very record; and a reason with no room for it is null (SDLError). Longer reasons
// are then cut short where no more memory comes.
void KeepRoomForSDLReasons();
