// The application object with its message loop, forms with their SDL windows, and the screen's cursor.
#pragma once

#include "Classes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
union SDL_Event;
struct TFormDefinition;

// An RGB value: red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::uint32_t;
constexpr TColor RGB(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return R | (G << 8) | (B << 16); }

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl };
using TShiftState = std::set<TShiftStateItem>;
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// A form's default font, kept as stored.
struct TFont {
  std::string Charset = "DEFAULT_CHARSET";
  std::string Color = "clWindowText";
  int Height = -11;
  std::string Name = "MS Sans Serif";
  std::set<TFontStyle> Style;
};
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crDrag = -12;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TTimerEvent = std::function<void(TObject* Sender, int LagCount)>;
// A published method of a form, found by name when the definition binds an event.
using TMethod = std::variant<std::monostate, TNotifyEvent, TKeyEvent, TTimerEvent>;

// Something the application's idle processing drives (the frame timers).
class TIdleClient {
public:
  virtual ~TIdleClient() = default;
  virtual void DoIdle() = 0;
  // Milliseconds until the client wants its next DoIdle; UINT32_MAX when it wants none.
  virtual std::uint32_t IdleDue() const = 0;
};

// A window that runs modally over the application's forms (the message dialogs): while it is open it gets the events
// of its own window, and no other window gets keys.
class TModalWindow {
public:
  virtual ~TModalWindow() = default;
  virtual std::uint32_t WindowID() const = 0;
  virtual void HandleEvent(const SDL_Event& Event) = 0;
  // Brings the window above the application's forms and gives it the keyboard.
  virtual void BringToFront() = 0;
  // Whether the application's idle processing, and with it the frame timer, goes on while it is open.
  virtual bool RunsIdle() const = 0;
};

class TForm;
class TControl;
class TGamepads;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Starts SDL's video and event subsystems.
  void Initialize();
  std::string Title;
  // The program's icon (a Windows .ico file), given to every window it opens.
  TBytes Icon;

  template <class T> void CreateForm(T*& Reference) {
    T* Form = new T(this);
    Reference = Form;
    if (!FMainForm) FMainForm = Form;
    Form->Create();
  }
  TForm* MainForm() const { return FMainForm; }

  // The message loop: runs until Terminate.
  void Run();
  // Handles one message, or does the idle processing and waits for the next one.
  void HandleMessage();
  // Handles every message that waits, without idle processing.
  void ProcessMessages();
  void Terminate(int AExitCode = 0);
  bool Terminated() const { return FTerminated; }
  int ExitCode() const { return FExitCode; }

  // Shows an error that a handler or a tick raised; the program then goes on.
  void ShowException(const std::exception& E);

  bool Active() const { return FActive; }
  // Activation as the window system reports it; tests use it to switch away and back.
  void SetActive(bool AActive);
  // Open modal windows: while one is open, keys go to the topmost only.
  int ModalLevel() const { return static_cast<int>(FModal.size()); }
  void BeginModal(TModalWindow* Window);
  void EndModal(TModalWindow* Window);
  // The key (an SDL key code) that has just closed a modal window on its key-down: its repeats and its release are
  // the window's, and reach nothing once it is gone.
  void HoldBackKey(std::int32_t Sym);
  // Focus leaving one of our windows for another of them comes as a loss and a gain, not always in one batch of
  // events: a loss makes the application inactive only when no window of ours has the focus this long after it.
  static constexpr std::uint32_t FocusGrace = 100;

  void AddIdleClient(TIdleClient* Client);
  void RemoveIdleClient(TIdleClient* Client);
  void RegisterForm(TForm* Form);
  void UnregisterForm(TForm* Form);
  // The gamepads plugged in, once Initialize has run.
  TGamepads* Gamepads() const { return FGamepads.get(); }

private:
  void Dispatch(const SDL_Event& Event);
  void DispatchWindowEvent(const SDL_Event& Event);
  void Idle();
  std::uint32_t IdleDue() const;
  // Sleeps until an event comes or the idle clients are due in Due milliseconds.
  void WaitForIdle(std::uint32_t Due);
  bool IdleRuns() const;
  // Settles a focus loss whose grace has run out.
  void CheckFocus();
  // Lets go of the held-back keys that are up again.
  void CheckHeldKeys();
  // The form whose window that is, or nullptr; FormOfWindow falls back on the main form.
  TForm* FormWithWindow(std::uint32_t WindowID) const;
  TForm* FormOfWindow(std::uint32_t WindowID) const;
  TModalWindow* ModalOfWindow(std::uint32_t WindowID) const;

  TForm* FMainForm = nullptr;
  std::vector<TForm*> FForms;
  std::vector<TIdleClient*> FIdleClients;
  bool FInitialized = false;
  bool FTerminated = false;
  int FExitCode = 0;
  bool FActive = true;
  std::vector<TModalWindow*> FModal;
  // Keys that closed a modal window and are still held; Unseen once SDL has let go of one that is still down.
  struct THeldKey {
    std::int32_t Sym;
    bool Unseen;
  };
  std::vector<THeldKey> FHeldBack;
  // The window of ours that has the keyboard focus, 0 for none; whether a loss waits for its grace, and since when.
  std::uint32_t FFocusWindow = 0;
  bool FFocusLost = false;
  std::uint32_t FFocusLostAt = 0;
  std::unique_ptr<TGamepads> FGamepads;
};

extern TApplication* Application;

// Builds a form's components and settings from its definition, binds their events by name and completes their loading.
void ReadForm(TForm& Form, const TFormDefinition& Definition);

// The command line: ParamStr(0) is the program's own path.
void SetCommandLine(int Argc, const char* const* Argv);
int ParamCount();
std::string ParamStr(int Index);

class TScreen {
public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor ACursor);
  // Shows the pointer while a modal dialog is open, whatever Cursor says.
  void ShowPointerForDialog(bool Show);

private:
  void Apply();
  TCursor FCursor = crDefault;
  int FDialogs = 0;
};

extern TScreen* Screen;

// A visual child of a form.
class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  TForm* Parent() const { return FParent; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int V) { FLeft = V; }
  void SetTop(int V) { FTop = V; }
  void SetWidth(int V);
  void SetHeight(int V);

  // The form's window has been shown for the first time.
  virtual void FormShown() {}
  // The window needs its picture again (uncovered, resized).
  virtual void Repaint() {}

protected:
  virtual void Resized() {}

private:
  TForm* FParent;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
};

class TForm : public TComponent {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Reads the definition, runs OnCreate and shows the form when it is Visible.
  void Create();

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
  TBorderIcons BorderIcons;
  // Outer size, frame included.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int Value) { FWidth = Value; }
  void SetHeight(int Value) { FHeight = Value; }
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  int Left = 0, Top = 0;
  TPosition Position = poDesigned;
  TColor Color = 0;
  bool Visible = false;
  bool Scaled = true;
  bool OldCreateOrder = false;
  bool KeyPreview = false;
  int PixelsPerInch = 96;
  int TextHeight = 13;
  TFont Font;
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  TNotifyEvent OnCreate;
  TKeyEvent OnKeyDown;

  void Show();
  void Close();
  bool Showing() const { return FWindow != nullptr; }
  SDL_Window* Handle() const { return FWindow; }

  // The window's place on the desktop and its client size, as the window system has them.
  void WindowBounds(int& X, int& Y, int& W, int& H) const;

  // Takes the whole screen for a picture of the given size; throws when no full screen can be had.
  void EnterFullScreen(int LogicalWidth, int LogicalHeight, int BitCount);
  bool FullScreen() const { return FFullScreen; }
  // Puts a control's picture on the window at the control's place, the form's colour around it.
  void PresentControl(SDL_Surface* Picture, int X, int Y);
  // How frames reach the screen: through SDL's renderer where it runs on a real GPU, which then enlarges them, or
  // into the window's own surface where the only renderer is a software rasteriser.
  enum TPresentation { ptWindowSurface, ptRenderer };
  TPresentation Presentation() const { return FRenderer ? ptRenderer : ptWindowSurface; }

  void KeyDown(std::uint16_t& Key, TShiftState Shift);
  void RepaintControls();

  // The definition that creates this form's components and settings.
  virtual const TFormDefinition& Definition() const = 0;
  // The form's published methods, by name, for the definition's event bindings.
  virtual TMethod MethodAddress(std::string_view Name);
  // Points the form's published field of that name at a component the definition created.
  virtual void SetPublishedField(std::string_view Name, TComponent* Component);

  void AddControl(TControl* Control) { FControls.push_back(Control); }

private:
  void FrameSize(int& W, int& H) const;
  void ApplyIcon();
  void ChoosePresentation();
  // The frame as the screen shows it before any enlarging: the client area, or the full screen's logical picture.
  // Changed is set to the part of it that differs from the frame composed before.
  SDL_Surface* Compose(SDL_Surface* Picture, int X, int Y, int Width, int Height, SDL_Rect& Changed);
  void PresentByRenderer(SDL_Surface* Picture, int X, int Y);
  void PresentIntoSurface(SDL_Surface* Picture, int X, int Y);

  std::string FCaption;
  TBorderStyle FBorderStyle = bsSizeable;
  int FWidth = 0, FHeight = 0;
  SDL_Window* FWindow = nullptr;
  bool FFullScreen = false;
  int FLogicalWidth = 0, FLogicalHeight = 0;
  SDL_Surface* FComposed = nullptr;
  // Where the picture was composed last, and on which colour: the form's colour around it stays until it moves.
  int FComposedX = 0, FComposedY = 0;
  TColor FComposedColor = 0;
  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  // Whether the window surface's bars and form colour must be drawn again (first frame, new size, uncovered).
  bool FRepaintAll = true;
  int FTargetWidth = 0, FTargetHeight = 0;
  std::vector<TControl*> FControls;
};
