// The application's message loop on SDL events, forms as SDL windows, and the routing of events to modal windows.
#include "Forms.h"

#include "AudioDevice.h"
#include "Clock.h"
#include "DIB.h"
#include "Desktop.h"
#include "Presentation.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

TApplication* Application = nullptr;
static TScreen TheScreen;
TScreen* Screen = &TheScreen;

namespace {

// How long a signal may wait for the loop to see it when nothing else wakes the loop, in milliseconds.
constexpr int SignalLatency = 25;

// The largest whole factor from 1 to Asked by which a client area of Width x Height can be enlarged with a frame of
// FrameWidth x FrameHeight around it and still fit into an area of AreaWidth x AreaHeight; 1 where none fits.
int ScaleThatFits(int Asked, int Width, int Height, int FrameWidth, int FrameHeight, int AreaWidth, int AreaHeight) {
  int Factor = std::max(1, Asked);
  while (Factor > 1 && (static_cast<long>(Width) * Factor + FrameWidth > AreaWidth ||
                        static_cast<long>(Height) * Factor + FrameHeight > AreaHeight))
    --Factor;
  return Factor;
}

// How often the loop looks for a pad plugged in while none is, in milliseconds.
constexpr std::uint32_t PadSearchInterval = 250;

// The pads are read by the loop, not by SDL at each look at its queue. SDL would look for pads plugged in (a poll of
// each of its two udev monitors, and more) at every look, three times a tick; and with a pad plugged in it would wait
// for events in steps of a millisecond, to read the pad between them. The loop reads a pad that is there at each of
// its turns, a tick or an event apart, which is as soon as a tick can act on it, and looks for a new one a few times
// a second.
void ReadPads() {
  // Whether the pads' layer was up at the last turn: the hint is set once each time it starts, not looked up at every
  // turn (SDL reads the environment and then its list of hints for it: 2 % of the game's CPU in play, by perf).
  static bool Started = false;
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    Started = false;
    return;
  }
  static std::uint32_t LastSearch = 0;
  // Asked again after SDL_Quit, which forgets every hint.
  if (!Started && SDL_GetHintBoolean(SDL_HINT_AUTO_UPDATE_JOYSTICKS, SDL_TRUE))
    SDL_SetHintWithPriority(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0", SDL_HINT_OVERRIDE);
  Started = true;
  const std::uint32_t Now = SDL_GetTicks();
  if (SDL_NumJoysticks() == 0 && Now - LastSearch < PadSearchInterval) return;
  LastSearch = Now;
  SDL_JoystickUpdate();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication() {
  // The code to end with should a sound output that does not answer leave the program no other way to end.
  TAudioDevice::EndCode = FExitCode;
  // Forms and their components go first, while SDL is still up for them to release what they hold.
  while (!Components().empty()) delete Components().back();
  for (auto Proc = FShutdown.rbegin(); Proc != FShutdown.rend(); ++Proc) (*Proc)();
  if (FInitialized) SDL_Quit();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (FInitialized) return;
  // First, while there is memory: SDL cannot say why it failed on a thread that has no room for its reasons.
  KeepRoomForSDLReasons();
  // The window system knows the program as "pellimore", the name its desktop entry gives, whatever the executable
  // is called; a name the user set stays.
  for (const char* Name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
    if (SDL_setenv(Name, "pellimore", 0) != 0) Say(std::string("cannot set ") + Name);
  SetVideoDefaultsBeforeStart();
  // Without a display SDL would fall back to its invisible drivers and the game would run unseen; those drivers
  // are for tests, which ask for them by name. Without one (the desktop's corner tells) the application ends before
  // it begins, with code 1.
  const bool DriverAsked = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (const std::string Why = CheckDisplayBeforeStart(); !Why.empty()) {
    Say("cannot open the display: " + Why);
    return Terminate(1);
  }
  InstallDesktopHandlers(TVideoStart::BeforeInit);
  // No timer subsystem: the frame timer reads SDL's millisecond clock, which needs none, and SDL's timer thread would
  // make the process threaded before the video starts, so that every stdio read of Xlib's (its input method reads the
  // locale's Compose table a character at a time) takes a lock: about 4 ms of the start.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SaySDLError("cannot open the display");
    return Terminate(1);
  }
  const std::string Driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!DriverAsked && (Driver == "offscreen" || Driver == "dummy")) {
    Say("cannot open the display: no desktop display could be reached");
    SDL_Quit();
    return Terminate(1);
  }
  // The driver's own window surface (X11's, and the tests' offscreen one): one backed by GL costs several times the
  // CPU for a 320-pixel picture. Not on Wayland: SDL's Wayland driver has no surface of its own, and with this hint
  // its windows would get none at all.
  // At the lowest priority, so that the user's own SDL_FRAMEBUFFER_ACCELERATION wins: SDL then answers false, which
  // is no failure.
  if (Driver != "wayland") SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  InstallDesktopHandlers(TVideoStart::AfterInit);
  // Without --scale= the desktop's is read once the first window exists, on its connection.
  FScaleAsked = Scale != 0;
  FInitialized = true;
  MillisecondClockRestarted();
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

void TApplication::Terminate(int AExitCode) {
  if (!FTerminated) FExitCode = AExitCode;
  FTerminated = true;
}

void TApplication::ProcessMessages() {
  CheckDisplay();
  ReadPads();
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) Dispatch(Event);
}

// The error box stops the idle processing while it is open, as the window system's own box would.
bool TApplication::IdleRuns() const {
  return std::all_of(FModal.begin(), FModal.end(), [](const TModalWindow* W) { return W->RunsIdle(); });
}

std::uint32_t TApplication::IdleDue() const {
  std::uint32_t Due = UINT32_MAX;
  if (IdleRuns())
    for (TIdleClient* Client : FIdleClients) Due = std::min(Due, Client->IdleDue());
  if (FFocusLost) {
    const std::uint32_t Since = SDL_GetTicks() - FFocusLostAt;
    Due = std::min(Due, Since >= FocusGrace ? 0 : FocusGrace - Since);
  }
  // A held-back key whose release SDL will not tell is looked at often, so that a new press finds it let go.
  if (std::any_of(FHeldBack.begin(), FHeldBack.end(), [](const THeldKey& K) { return K.Unseen; }))
    Due = std::min<std::uint32_t>(Due, 5);
  return Due;
}

void TApplication::CheckFocus() {
  if (!FFocusLost) return;
  if (FFocusWindow != 0) {
    FFocusLost = false;
  } else if (SDL_GetTicks() - FFocusLostAt >= FocusGrace) {
    FFocusLost = false;
    SetActive(false);
  }
}

void TApplication::Idle() {
  CheckFocus();
  CheckHeldKeys();
  if (!IdleRuns()) return;
  const std::vector<TIdleClient*> Clients = FIdleClients;
  for (TIdleClient* Client : Clients) {
    if (std::find(FIdleClients.begin(), FIdleClients.end(), Client) == FIdleClients.end()) continue;
    try {
      Client->DoIdle();
    } catch (const std::exception& E) {
      ShowException(E);
    }
  }
}

void TApplication::HandleMessage() {
  CheckDisplay();
  ReadPads();
  SDL_Event Event;
  if (SDL_PollEvent(&Event)) {
    Dispatch(Event);
    return;
  }
  Idle();
  if (FTerminated) return;
  WaitForIdle(IdleDue());
}

// A tick in play under X11 then costs three polls, as many as a plain SDL program showing a frame on the same
// schedule (strace): this wait's own on the X connection, and the window update's two, Xlib's look that the
// connection takes the picture's request and its wait for the X server's reply (SDL syncs after each update). The pad
// search adds two, one for each of SDL's udev monitors, four times a second (ReadPads). The twenty or so reads a tick
// that find nothing are SDL's X11 pump looking for events at each look at its queue; the plain program makes as many.
void TApplication::WaitForIdle(std::uint32_t Due) {
  SDL_Event Event;
  if (Due == 0) return;
  if (Due == UINT32_MAX) {
    // Nothing due (the timer stopped, as under the slow-machine warning): SDL turns SIGTERM and SIGINT into its quit
    // event only when it next looks at its queue, which a signal does not always wake, so look every so often.
    if (SDL_WaitEventTimeout(&Event, SignalLatency)) Dispatch(Event);
  } else if (Due > 1) {
    // Until shortly before the tick; any event wakes us at once.
    if (SDL_WaitEventTimeout(&Event, static_cast<int>(Due - 1))) Dispatch(Event);
  } else {
    // The last millisecond: the tick comes on time in one wake-up; events wait at most that millisecond.
    SleepToNextMillisecond();
  }
}

TForm* TApplication::FormWithWindow(std::uint32_t WindowID) const {
  for (TForm* Form : FForms)
    if (Form->Handle() && SDL_GetWindowID(Form->Handle()) == WindowID) return Form;
  return nullptr;
}

TForm* TApplication::FormOfWindow(std::uint32_t WindowID) const {
  TForm* Form = FormWithWindow(WindowID);
  return Form ? Form : FMainForm;
}

void TApplication::HoldBackKey(std::int32_t Sym) {
  if (std::none_of(FHeldBack.begin(), FHeldBack.end(), [Sym](const THeldKey& K) { return K.Sym == Sym; }))
    FHeldBack.push_back({Sym, false});
}

void TApplication::HoldBackKeysDown(std::initializer_list<std::int32_t> Syms) {
  SDL_Window* Window = FMainForm ? FMainForm->Handle() : nullptr;
  for (std::int32_t Sym : Syms) {
    if (std::any_of(FHeldBack.begin(), FHeldBack.end(), [Sym](const THeldKey& K) { return K.Sym == Sym; })) continue;
    // One that SDL has let go of while it is still down on the X server is watched there, as after a focus move.
    const bool Seen = std::find(FKeysDown.begin(), FKeysDown.end(), Sym) != FKeysDown.end();
    if (Seen || KeyDownNow(Window, Sym)) FHeldBack.push_back({Sym, !Seen});
  }
}

void TApplication::CheckHeldKeys() {
  SDL_Window* Window = FMainForm ? FMainForm->Handle() : nullptr;
  FHeldBack.erase(std::remove_if(FHeldBack.begin(), FHeldBack.end(),
                                 [Window](const THeldKey& K) { return K.Unseen && !KeyDownNow(Window, K.Sym); }),
                  FHeldBack.end());
}

TModalWindow* TApplication::ModalOfWindow(std::uint32_t WindowID) const {
  for (TModalWindow* Window : FModal)
    if (Window->WindowID() == WindowID) return Window;
  return nullptr;
}

void TApplication::BeginModal(TModalWindow* Window) { FModal.push_back(Window); }

void TApplication::EndModal(TModalWindow* Window) {
  FModal.erase(std::remove(FModal.begin(), FModal.end(), Window), FModal.end());
}

void TApplication::DispatchWindowEvent(const SDL_Event& Event) {
  const std::uint32_t ID = Event.window.windowID;
  TModalWindow* Modal = ModalOfWindow(ID);
  switch (Event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Any window of ours with the focus keeps the application active, its dialogs included.
      FFocusWindow = ID;
      FFocusLost = false;
      SetActive(true);
      // A form under a modal window hands the focus on to the window that waits for an answer.
      if (!Modal && !FModal.empty()) FModal.back()->BringToFront();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (FFocusWindow == ID) FFocusWindow = 0;
      FFocusLost = true;
      FFocusLostAt = SDL_GetTicks();
      break;
    default:
      break;
  }
  if (Modal) {
    Modal->HandleEvent(Event);
    return;
  }
  TForm* Form = FormOfWindow(ID);
  switch (Event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      if (Form) Form->Close();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (Form) Form->RepaintControls();
      break;
    default:
      break;
  }
}

void TApplication::Dispatch(const SDL_Event& Event) {
  try {
    // A pad's buttons come back as key presses, through the key path below.
    const std::vector<TEventFilter*> Filters = FEventFilters;
    for (TEventFilter* Filter : Filters)
      if (Filter->FilterEvent(Event)) return;
    switch (Event.type) {
      case SDL_QUIT:
        // SDL 2.26 also quits when the Wayland compositor has gone: a failure, not the player's wish.
        if (const std::string Loss = DisplayLoss(); !Loss.empty()) EndForLostDisplay(Loss);
        Terminate();
        break;
      case SDL_WINDOWEVENT:
        DispatchWindowEvent(Event);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Which keys are down, as their events tell: what a modal window finds down as it opens is held back.
        if (const auto Down = std::find(FKeysDown.begin(), FKeysDown.end(), Event.key.keysym.sym);
            Event.type == SDL_KEYUP && Down != FKeysDown.end())
          FKeysDown.erase(Down);
        else if (Event.type == SDL_KEYDOWN && Down == FKeysDown.end())
          FKeysDown.push_back(Event.key.keysym.sym);
        // The key that closed a modal window, or was down as it opened: its repeats and its release go nowhere, until
        // it is let go. SDL lets go of every key itself when a window of ours loses the focus, as the main form's
        // does when a dialog opens and the closed dialog's when it goes: an X server's key that is still down then
        // repeats on as if pressed anew, and its real release never comes; only the server knows when it is up, and
        // the idle processing asks it.
        if (auto Held = std::find_if(FHeldBack.begin(), FHeldBack.end(),
                                     [&](const THeldKey& K) { return K.Sym == Event.key.keysym.sym; });
            Held != FHeldBack.end()) {
          if (Event.type == SDL_KEYUP) {
            if (KeyDownNow(FMainForm ? FMainForm->Handle() : nullptr, Held->Sym))
              Held->Unseen = true;
            else
              FHeldBack.erase(Held);
          }
          break;
        }
        // A modal window takes the keys of its own window; the forms under it get none.
        if (!FModal.empty()) {
          if (FModal.back()->WindowID() == Event.key.windowID) FModal.back()->HandleEvent(Event);
          break;
        }
        if (Event.type == SDL_KEYUP) break;
        std::uint16_t Key = VirtualKey(Event.key.keysym.sym, Event.key.keysym.mod);
        if (Key == 0) break;
        // A key meant for a window that is no form of ours, such as a dialog closed meanwhile, is nobody's.
        TForm* Form = Event.key.windowID == 0 ? FMainForm : FormWithWindow(Event.key.windowID);
        if (Form) Form->KeyDown(Key, ShiftState(Event.key.keysym.mod));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION:
        if (!FModal.empty() &&
            FModal.back()->WindowID() == (Event.type == SDL_MOUSEMOTION ? Event.motion.windowID : Event.button.windowID))
          FModal.back()->HandleEvent(Event);
        break;
      default:
        break;
    }
  } catch (const std::exception& E) {
    ShowException(E);
  }
}

void TApplication::ShowException(const std::exception& E) {
  // An allocation of ours that failed ends the program as SDL's do (Say).
  Say(ReasonOf(E));
  if (OnException && FMainForm && FMainForm->Handle()) OnException(this, E);
}

void TApplication::ApplyIcon(SDL_Window* Window) const {
  if (Icon.empty()) return;
  // A missing or broken icon only costs the window its icon.
  try {
    SDL_Surface* Surface = CreateIconSurface(Icon);
    SDL_SetWindowIcon(Window, Surface);
    SDL_FreeSurface(Surface);
  } catch (const std::exception& E) {
    Say(ReasonOf(E));
  }
}

void TApplication::SetActive(bool AActive) {
  if (FActive == AActive) return;
  FActive = AActive;
  // A key let go while another program had the focus was never seen to go: no key is held back on the way back.
  if (!AActive) {
    FHeldBack.clear();
    FKeysDown.clear();
  }
  const std::vector<TForm*> Forms = FForms;
  for (TForm* Form : Forms) Form->NotifyActiveChanged(AActive);
}

void TApplication::AddIdleClient(TIdleClient* Client) {
  if (std::find(FIdleClients.begin(), FIdleClients.end(), Client) == FIdleClients.end())
    FIdleClients.push_back(Client);
}

void TApplication::RemoveIdleClient(TIdleClient* Client) {
  FIdleClients.erase(std::remove(FIdleClients.begin(), FIdleClients.end(), Client), FIdleClients.end());
}

void TApplication::RegisterForm(TForm* Form) { FForms.push_back(Form); }

void TApplication::AddEventFilter(TEventFilter* Filter) {
  if (std::find(FEventFilters.begin(), FEventFilters.end(), Filter) == FEventFilters.end())
    FEventFilters.push_back(Filter);
}

void TApplication::RemoveEventFilter(TEventFilter* Filter) {
  FEventFilters.erase(std::remove(FEventFilters.begin(), FEventFilters.end(), Filter), FEventFilters.end());
}

void TApplication::AddShutdown(void (*Proc)()) {
  if (std::find(FShutdown.begin(), FShutdown.end(), Proc) == FShutdown.end()) FShutdown.push_back(Proc);
}

void TApplication::LowerScale(int Fits, int Width, int Height) {
  if (Fits >= Scale) return;
  char Line[160];
  if (FScaleAsked)
    std::snprintf(Line, sizeof Line, "--scale=%d does not fit the screen (%d x %d); using %d", Scale, Width, Height,
                  Fits);
  else
    std::snprintf(Line, sizeof Line, "the desktop's scale of %d does not fit the screen (%d x %d); using %d", Scale,
                  Width, Height, Fits);
  Say(Line);
  Scale = Fits;
}

void TApplication::UnregisterForm(TForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FMainForm == Form) FMainForm = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// TScreen

void TScreen::SetCursor(TCursor ACursor) {
  FCursor = ACursor;
  Apply();
}

void TScreen::ShowPointerForDialog(bool Show) {
  FDialogs += Show ? 1 : -1;
  Apply();
}

void TScreen::Apply() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // A pointer that cannot be hidden or shown is no error of the game's: said once, and play goes on.
  static bool Told = false;
  if (SDL_ShowCursor(FDialogs > 0 || FCursor != crNone ? SDL_ENABLE : SDL_DISABLE) < 0 && !Told) {
    Told = true;
    SaySDLError("cannot show or hide the mouse pointer");
  }
}

// ---------------------------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FParent(dynamic_cast<TForm*>(AOwner)) {
  if (FParent) FParent->AddControl(this);
}

void TControl::SetWidth(int V) {
  if (FWidth == V) return;
  FWidth = V;
  Resized();
}

void TControl::SetHeight(int V) {
  if (FHeight == V) return;
  FHeight = V;
  Resized();
}

// ---------------------------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {
  if (Application) Application->RegisterForm(this);
}

TForm::~TForm() {
  // Controls draw into the window: they go before it.
  while (!Components().empty()) delete Components().back();
  FControls.clear();
  FPresenter.reset();
  if (FWindow) SDL_DestroyWindow(FWindow);
  if (Application) Application->UnregisterForm(this);
}

void TForm::FrameSize(int& W, int& H) const {
  W = H = 0;
  switch (FBorderStyle) {
    case bsNone: W = 0; H = 0; break;
    case bsToolWindow: W = 4; H = 22; break;
    case bsSizeToolWin: W = 8; H = 26; break;
    case bsSingle:
    case bsDialog: W = 6; H = 25; break;
    case bsSizeable: W = 8; H = 27; break;
  }
}

int TForm::ClientWidth() const {
  int W, H;
  FrameSize(W, H);
  return FWidth - W;
}

int TForm::ClientHeight() const {
  int W, H;
  FrameSize(W, H);
  return FHeight - H;
}

void TForm::SetClientWidth(int Value) {
  int W, H;
  FrameSize(W, H);
  FWidth = Value + W;
}

void TForm::SetClientHeight(int Value) {
  int W, H;
  FrameSize(W, H);
  FHeight = Value + H;
}

void TForm::Create() {
  ReadDefinition();
  if (OnCreate) OnCreate(this);
  if (Visible) Show();
}

void TForm::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (FWindow) SDL_SetWindowTitle(FWindow, FCaption.c_str());
}

TMethod TForm::MethodAddress(std::string_view) { return {}; }

void TForm::SetPublishedField(std::string_view, TComponent*) {}

void TForm::Show() {
  if (FWindow) {
    SDL_ShowWindow(FWindow);
    return;
  }
  // A HiDPI drawable where the window system has one (Wayland's output scale): the presentation enlarges the picture
  // into all of its pixels itself.
  Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (FBorderStyle == bsNone) Flags |= SDL_WINDOW_BORDERLESS;
  if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) Flags |= SDL_WINDOW_RESIZABLE;
  const bool Centred = Position == poDesktopCenter || Position == poScreenCenter;
  const int X = Centred ? SDL_WINDOWPOS_CENTERED : Left;
  const int Y = Centred ? SDL_WINDOWPOS_CENTERED : Top;
  // The client size is in the pictures' pixels; the window is the application's scale times larger, but no more
  // than lets it fit the screen's free area with the frame of its border style around it (known before the window
  // exists; window managers seldom draw a larger one).
  const auto Fit = [&] {
    if (!Application || Application->Scale <= 1) return;
    const SDL_Point At{X, Y};
    const int Display = Centred ? 0 : std::max(0, SDL_GetPointDisplayIndex(&At));
    SDL_Rect Area;
    if (SDL_GetDisplayUsableBounds(Display, &Area) != 0) {
      SaySDLError("cannot read the screen's size for the window");
    } else {
      int FrameWidth, FrameHeight;
      FrameSize(FrameWidth, FrameHeight);
      Application->LowerScale(ScaleThatFits(Application->Scale, std::max(1, ClientWidth()), std::max(1, ClientHeight()),
                                            FrameWidth, FrameHeight, Area.w, Area.h),
                              Area.w, Area.h);
    }
  };
  Fit();
  const int Scale = Application && Application->Scale > 0 ? Application->Scale : 1;
  FWindow = SDL_CreateWindow(FCaption.c_str(), X, Y, std::max(1, ClientWidth()) * Scale,
                             std::max(1, ClientHeight()) * Scale, Flags);
  if (!FWindow) throw Exception(std::string("Cannot create the window: ") + SDLError());
  // The desktop's scale, read on the new window's connection while it is hidden: the window takes its size before
  // it is first shown, where it was made.
  if (Application && Application->Scale == 0) {
    Application->Scale = DesktopScale(FWindow);
    Fit();
    if (Application->Scale > 1) {
      SDL_SetWindowSize(FWindow, std::max(1, ClientWidth()) * Application->Scale,
                        std::max(1, ClientHeight()) * Application->Scale);
      SDL_SetWindowPosition(FWindow, X, Y);
    }
  }
  NameForDesktop(FWindow);
  // Before the window is shown: a GL renderer may have SDL make the window anew.
  FPresenter = ChoosePresenter(FWindow);
  if (FPresenter) FPresenter->SetLogicalSize(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
  if (Application) Application->ApplyIcon(FWindow);
  AskFixedSize(FWindow);
  SDL_ShowWindow(FWindow);
  WatchDisplayOf(FWindow);
  // A Wayland window has its toplevel, which takes the size limits, once shown, and its first frame is yet to come.
  AskFixedSize(FWindow);
  Visible = true;
  const std::vector<TControl*> Controls = FControls;
  for (TControl* Control : Controls) Control->FormShown();
}

void TForm::Close() {
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else if (FWindow)
    SDL_HideWindow(FWindow);
}

void TForm::WindowBounds(int& X, int& Y, int& W, int& H) const {
  X = Y = W = H = 0;
  if (!FWindow) return;
  SDL_GetWindowPosition(FWindow, &X, &Y);
  SDL_GetWindowSize(FWindow, &W, &H);
}

void TForm::EnterFullScreen(int LogicalWidth, int LogicalHeight, int BitCount) {
  char Message[96];
  std::snprintf(Message, sizeof Message, "Display mode cannot be changed (%dx%d %dbit)", LogicalWidth, LogicalHeight,
                BitCount);
  if (!FWindow) throw Exception(Message);
  // A real mode of that size where the display has one; otherwise the whole desktop, the picture scaled up. Wayland
  // has no real modes: the ones SDL lists there are scaled by the compositor, not by whole factors.
  bool Done = false;
  const char* Driver = SDL_GetCurrentVideoDriver();
  const bool RealModes = !Driver || std::strcmp(Driver, "wayland") != 0;
  const int Display = SDL_GetWindowDisplayIndex(FWindow);
  for (int I = 0, N = RealModes ? SDL_GetNumDisplayModes(Display) : 0; I < N && !Done; ++I) {
    SDL_DisplayMode Mode;
    if (SDL_GetDisplayMode(Display, I, &Mode) != 0) continue;
    if (Mode.w != LogicalWidth || Mode.h != LogicalHeight) continue;
    Done = SDL_SetWindowDisplayMode(FWindow, &Mode) == 0 && SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN) == 0;
  }
  if (!Done) Done = SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  if (!Done) {
    // The player's box shows the message alone; SDL's reason is for whoever reads standard error.
    SaySDLError(Message);
    throw Exception(Message);
  }
  FFullScreen = true;
  if (FPresenter) FPresenter->EnterFullScreen(LogicalWidth, LogicalHeight);
}

void TForm::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TForm::PresentControl(SDL_Surface* Picture, int X, int Y) {
  if (FPresenter) FPresenter->Present(Picture, X, Y, Color);
  if (!FRepainting && Application && Application->MainForm() == this) Application->NoteFrameShown();
}

const char* TForm::Presentation() const { return FPresenter ? FPresenter->Name() : ""; }

void TForm::RepaintControls() {
  if (FPresenter) FPresenter->Invalidate();
  FRepainting = true;
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } End{FRepainting};
  for (TControl* Control : FControls) Control->Repaint();
}
