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
// The same, for a failure of SDL's: "pellimore: Doing: " and SDL's own reason.
void SaySDLError(std::string_view Doing);
