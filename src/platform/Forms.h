// The application object with its message loop, forms with their SDL windows, and the screen's cursor.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "Keys.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
class TPresenter;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = std::set<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };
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
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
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

// Something that takes some of SDL's events before the application dispatches them (the gamepads).
class TEventFilter {
public:
  virtual ~TEventFilter() = default;
  // True when the event was taken and goes no further.
  virtual bool FilterEvent(const SDL_Event& Event) = 0;
};

class TForm;
class TControl;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // Starts SDL's video and event subsystems. Without a display it says so and terminates with exit code 1: the
  // program's entry then ends before it makes a form.
  void Initialize();
  std::string Title;
  // The program's icon (a Windows .ico file), given to every window it opens.
  TBytes Icon;
  // How many times larger than its size in pixels a form's window is made, 1 to 8; 0 until the first form's window,
  // made hidden, takes the desktop's own whole scale factor. A form lowers it to the largest factor at which its
  // window fits the screen.
  int Scale = 0;

  template <class T> void CreateForm(T*& Reference) {
    T* Form = new T(this);
    Reference = Form;
    if (!FMainForm) FMainForm = Form;
    Form->Create();
  }
  TForm* MainForm() const { return FMainForm; }
  // Whether the main form has put a frame of its own on the screen, not a repaint of an earlier one: start-up work
  // that the first picture need not wait for (the pads) waits for this.
  bool FrameShown() const { return FFrameShown; }
  void NoteFrameShown() { FFrameShown = true; }

  // The message loop: runs until Terminate.
  void Run();
  // Handles one message, or does the idle processing and waits for the next one.
  void HandleMessage();
  // Handles every message that waits, without idle processing.
  void ProcessMessages();
  void Terminate(int AExitCode = 0);
  bool Terminated() const { return FTerminated; }
  int ExitCode() const { return FExitCode; }

  // Shows an error that a handler or a tick raised: on standard error, and through OnException while the main
  // form is on the screen (the error box, where the program has dialogs). The program then goes on.
  void ShowException(const std::exception& E);
  TExceptionEvent OnException;
  // Puts the program's icon on a window of its own.
  void ApplyIcon(SDL_Window* Window) const;

  bool Active() const { return FActive; }
  // Activation as the window system reports it; tests use it to switch away and back.
  void SetActive(bool AActive);
  // Open modal windows: while one is open, keys go to the topmost only.
  int ModalLevel() const { return static_cast<int>(FModal.size()); }
  void BeginModal(TModalWindow* Window);
  void EndModal(TModalWindow* Window);
  // The modal window opened last and still open, or nullptr.
  TModalWindow* TopModal() const { return FModal.empty() ? nullptr : FModal.back(); }
  // The key (an SDL key code) that has just closed a modal window on its key-down: its repeats and its release are
  // the window's, and reach nothing once it is gone.
  void HoldBackKey(std::int32_t Sym);
  // Holds back each of these keys that is down as a modal window opens: a key pressed before it, its repeats and its
  // release included, presses nothing in it, and a fresh press once it is up does.
  void HoldBackKeysDown(std::initializer_list<std::int32_t> Syms);
  // Focus leaving one of our windows for another of them comes as a loss and a gain, not always in one batch of
  // events: a loss makes the application inactive only when no window of ours has the focus this long after it.
  static constexpr std::uint32_t FocusGrace = 100;

  void AddIdleClient(TIdleClient* Client);
  void RemoveIdleClient(TIdleClient* Client);
  void RegisterForm(TForm* Form);
  void UnregisterForm(TForm* Form);
  void AddEventFilter(TEventFilter* Filter);
  void RemoveEventFilter(TEventFilter* Filter);
  // Registers something to run at the end of the run, after the forms are gone and before SDL is: what a unit
  // keeps for the whole run (the dialogs' spare windows) is given back there. Registered once however often.
  void AddShutdown(void (*Proc)());
  // Lowers Scale to Fits, a factor at which the form's window fits the screen's free area of Width x Height, saying
  // so in one line.
  void LowerScale(int Fits, int Width, int Height);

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
  std::vector<TEventFilter*> FEventFilters;
  std::vector<void (*)()> FShutdown;
  bool FInitialized = false;
  // Whether Scale was given before Initialize (--scale=), not taken from the desktop.
  bool FScaleAsked = false;
  bool FFrameShown = false;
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
  // The keys whose key-down has come and their release not yet.
  std::vector<std::int32_t> FKeysDown;
  // The window of ours that has the keyboard focus, 0 for none; whether a loss waits for its grace, and since when.
  std::uint32_t FFocusWindow = 0;
  bool FFocusLost = false;
  std::uint32_t FFocusLostAt = 0;
};

extern TApplication* Application;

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
  // Creates the form's components and settings from its definition (the form definition unit's ReadForm does it);
  // a form without one has none.
  virtual void ReadDefinition() {}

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
  // The path by which frames reach the screen ("renderer", "surface"), chosen when the window is first shown.
  const char* Presentation() const;

  void KeyDown(std::uint16_t& Key, TShiftState Shift);
  void RepaintControls();

  // The form's published methods, by name, for the definition's event bindings.
  virtual TMethod MethodAddress(std::string_view Name);
  // Points the form's published field of that name at a component the definition created.
  virtual void SetPublishedField(std::string_view Name, TComponent* Component);

  void AddControl(TControl* Control) { FControls.push_back(Control); }

private:
  void FrameSize(int& W, int& H) const;

  std::string FCaption;
  TBorderStyle FBorderStyle = bsSizeable;
  int FWidth = 0, FHeight = 0;
  SDL_Window* FWindow = nullptr;
  std::unique_ptr<TPresenter> FPresenter;
  bool FFullScreen = false;
  // While the controls repaint what they showed before (the window exposed).
  bool FRepainting = false;
  std::vector<TControl*> FControls;
};
