// The application's message loop on SDL events, forms as SDL windows, and the routing of events to modal windows.
#include "Forms.h"

#include "DIB.h"
#include "Dialogs.h"
#include "DirectRendering.h"
#include "Gamepads.h"
#include "XKeyboard.h"
#include "XErrors.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <time.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>

TApplication* Application = nullptr;
static TScreen TheScreen;
TScreen* Screen = &TheScreen;

namespace {

// The virtual-key code of a key as the original platform numbers it; 0 for a key the game has no code for. Both Enter
// keys are 13; the keypad's keys are their cursor keys while Num Lock is off and its digits while it is on.
std::uint16_t VirtualKey(SDL_Keycode Sym, Uint16 Mod) {
  const bool NumLock = (Mod & KMOD_NUM) != 0;
  switch (Sym) {
    case SDLK_KP_0: return NumLock ? 96 : 45;
    case SDLK_KP_1: return NumLock ? 97 : 35;
    case SDLK_KP_2: return NumLock ? 98 : 40;
    case SDLK_KP_3: return NumLock ? 99 : 34;
    case SDLK_KP_4: return NumLock ? 100 : 37;
    case SDLK_KP_5: return NumLock ? 101 : 12;
    case SDLK_KP_6: return NumLock ? 102 : 39;
    case SDLK_KP_7: return NumLock ? 103 : 36;
    case SDLK_KP_8: return NumLock ? 104 : 38;
    case SDLK_KP_9: return NumLock ? 105 : 33;
    case SDLK_KP_PERIOD: return NumLock ? 110 : 46;
    default: break;
  }
  switch (Sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    default: break;
  }
  if (Sym >= SDLK_F1 && Sym <= SDLK_F12) return static_cast<std::uint16_t>(112 + (Sym - SDLK_F1));
  if (Sym >= SDLK_a && Sym <= SDLK_z) return static_cast<std::uint16_t>('A' + (Sym - SDLK_a));
  if (Sym >= SDLK_0 && Sym <= SDLK_9) return static_cast<std::uint16_t>(Sym);
  return 0;
}

// How long a signal may wait for the loop to see it when nothing else wakes the loop, in milliseconds.
constexpr int SignalLatency = 25;

TShiftState ShiftOf(Uint16 Mod) {
  TShiftState Shift;
  if (Mod & KMOD_SHIFT) Shift.insert(ssShift);
  if (Mod & KMOD_ALT) Shift.insert(ssAlt);
  if (Mod & KMOD_CTRL) Shift.insert(ssCtrl);
  return Shift;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The command line

static std::vector<std::string> CommandLine;

void SetCommandLine(int Argc, const char* const* Argv) { CommandLine.assign(Argv, Argv + Argc); }
int ParamCount() { return CommandLine.empty() ? 0 : static_cast<int>(CommandLine.size()) - 1; }
std::string ParamStr(int Index) {
  return Index >= 0 && Index < static_cast<int>(CommandLine.size()) ? CommandLine[Index] : std::string();
}

// ---------------------------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) { Application = this; }

TApplication::~TApplication() {
  // Forms and their components go first, while SDL is still up for them to release what they hold.
  while (!Components().empty()) delete Components().back();
  ReleaseDialogWindows();
  FGamepads.reset();
  if (FInitialized) SDL_Quit();
  if (Application == this) Application = nullptr;
}

namespace {

// SDL's millisecond clock steps at one fixed phase of its nanosecond counter: learnt once, it lets the last
// millisecond before a tick pass in a single sleep that ends just after the step.
class TMillisecondSteps {
public:
  // Monotonic nanoseconds of SDL's counter at the next step of the millisecond clock after Now.
  std::uint64_t NextStep(std::uint64_t Now) {
    if (!FKnown) Learn();
    const std::uint64_t Into = (Now + Period - FPhase) % Period;
    return Now + (Period - Into);
  }
  // SDL's millisecond clock starts afresh with each SDL_Init, at a phase of its own.
  void Forget() { FKnown = false; }
  static std::uint64_t Now() {
    static const std::uint64_t Frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t Count = SDL_GetPerformanceCounter();
    return Frequency == 1000000000 ? Count
                                   : static_cast<std::uint64_t>(static_cast<unsigned __int128>(Count) * 1000000000 /
                                                                Frequency);
  }

private:
  static constexpr std::uint64_t Period = 1000000;
  // Watches the clock step (at most a millisecond each time); the first reading after the step bounds it from
  // above, so a wake-up at that phase always finds the step taken. A thread put off the processor between the last
  // reading before the step and the first after it would learn a phase too late, and every tick would then come a
  // millisecond late: of a few steps watched, the one seen most closely counts.
  void Learn() {
    constexpr std::uint64_t CloseEnough = 20000;
    std::uint64_t BestGap = UINT64_MAX;
    for (int Watch = 0; Watch < 8 && BestGap > CloseEnough; ++Watch) {
      const Uint64 Start = SDL_GetTicks64();
      std::uint64_t Before = Now(), After = Before;
      for (int Spins = 0; Spins < 10000000; ++Spins) {
        if (SDL_GetTicks64() != Start) {
          After = Now();
          break;
        }
        Before = Now();
      }
      if (After - Before < BestGap) {
        BestGap = After - Before;
        FPhase = After % Period;
      }
    }
    FKnown = true;
  }
  std::uint64_t FPhase = 0;
  bool FKnown = false;
};

TMillisecondSteps MillisecondSteps;

}  // namespace

void TApplication::Initialize() {
  if (FInitialized) return;
  // The window system knows the program as "pellimore", the name its desktop entry gives, whatever the executable
  // is called; a name the user set stays.
  for (const char* Name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
    if (SDL_setenv(Name, "pellimore", 0) != 0) std::fprintf(stderr, "pellimore: cannot set %s\n", Name);
  const std::string Program = ParamStr(0).substr(ParamStr(0).find_last_of('/') + 1);
  // Without a display SDL would fall back to its invisible drivers and the game would run unseen; those drivers
  // are for tests, which ask for them by name.
  const bool DriverAsked = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!DriverAsked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "%s: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n", Program.c_str());
    std::exit(1);
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "%s: cannot open the display: %s\n", Program.c_str(), SDL_GetError());
    std::exit(1);
  }
  const std::string Driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!DriverAsked && (Driver == "offscreen" || Driver == "dummy")) {
    std::fprintf(stderr, "%s: cannot open the display: no X11 or Wayland display could be reached\n", Program.c_str());
    SDL_Quit();
    std::exit(1);
  }
  // The driver's own window surface (X11's, and the tests' offscreen one): one backed by GL costs several times the
  // CPU for a 320-pixel picture. Not on Wayland: SDL's Wayland driver has no surface of its own, and with this hint
  // its windows would get none at all.
  if (Driver != "wayland") SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  CatchXErrors();
  FInitialized = true;
  MillisecondSteps.Forget();
  FGamepads = std::make_unique<TGamepads>();
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

void TApplication::Terminate(int AExitCode) {
  if (!FTerminated) FExitCode = AExitCode;
  FTerminated = true;
}

void TApplication::ProcessMessages() {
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
  SDL_Event Event;
  if (SDL_PollEvent(&Event)) {
    Dispatch(Event);
    return;
  }
  Idle();
  if (FTerminated) return;
  WaitForIdle(IdleDue());
}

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
    // The last millisecond: one sleep on the monotonic clock to the moment SDL's clock reaches the tick, so that
    // it comes on time in one wake-up; events wait at most that millisecond.
    const std::uint64_t Now = TMillisecondSteps::Now();
    const std::uint64_t Step = MillisecondSteps.NextStep(Now);
    timespec Wake{};
    if (clock_gettime(CLOCK_MONOTONIC, &Wake) != 0) return;
    const std::uint64_t At = static_cast<std::uint64_t>(Wake.tv_sec) * 1000000000 +
                             static_cast<std::uint64_t>(Wake.tv_nsec) + (Step - Now);
    Wake.tv_sec = static_cast<time_t>(At / 1000000000);
    Wake.tv_nsec = static_cast<long>(At % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Wake, nullptr) == EINTR && !FTerminated) {
    }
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

void TApplication::CheckHeldKeys() {
  SDL_Window* Window = FMainForm ? FMainForm->Handle() : nullptr;
  FHeldBack.erase(std::remove_if(FHeldBack.begin(), FHeldBack.end(),
                                 [Window](const THeldKey& K) { return K.Unseen && !KeyDownOnXServer(Window, K.Sym); }),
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
    if (FGamepads && FGamepads->HandleEvent(Event)) return;
    switch (Event.type) {
      case SDL_QUIT:
        Terminate();
        break;
      case SDL_WINDOWEVENT:
        DispatchWindowEvent(Event);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // The key that closed a modal window: its repeats and its release go nowhere, until it is let go. SDL lets
        // go of every key itself when a window of ours loses the focus, as the closed dialog's does: an X server's
        // key that is still down then repeats on as if pressed anew, and its real release never comes; only the
        // server knows when it is up, and the idle processing asks it.
        if (auto Held = std::find_if(FHeldBack.begin(), FHeldBack.end(),
                                     [&](const THeldKey& K) { return K.Sym == Event.key.keysym.sym; });
            Held != FHeldBack.end()) {
          if (Event.type == SDL_KEYUP) {
            if (KeyDownOnXServer(FMainForm ? FMainForm->Handle() : nullptr, Held->Sym))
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
        if (Form) Form->KeyDown(Key, ShiftOf(Event.key.keysym.mod));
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
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), E.what());
  if (!FMainForm || !FMainForm->Handle()) return;
  ShowErrorBox(Title, E.what());
}

void TApplication::SetActive(bool AActive) {
  if (FActive == AActive) return;
  FActive = AActive;
  // A key let go while another program had the focus was never seen to go: no key is held back on the way back.
  if (!AActive) FHeldBack.clear();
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
  SDL_ShowCursor(FDialogs > 0 || FCursor != crNone ? SDL_ENABLE : SDL_DISABLE);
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
  if (FComposed) SDL_FreeSurface(FComposed);
  if (FTexture) SDL_DestroyTexture(FTexture);
  if (FRenderer) SDL_DestroyRenderer(FRenderer);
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
  ReadForm(*this, Definition());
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
  Uint32 Flags = SDL_WINDOW_HIDDEN;
  if (FBorderStyle == bsNone) Flags |= SDL_WINDOW_BORDERLESS;
  if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) Flags |= SDL_WINDOW_RESIZABLE;
  const bool Centred = Position == poDesktopCenter || Position == poScreenCenter;
  const int X = Centred ? SDL_WINDOWPOS_CENTERED : Left;
  const int Y = Centred ? SDL_WINDOWPOS_CENTERED : Top;
  FWindow = SDL_CreateWindow(FCaption.c_str(), X, Y, std::max(1, ClientWidth()), std::max(1, ClientHeight()), Flags);
  if (!FWindow) throw Exception(std::string("Cannot create the window: ") + SDL_GetError());
  // Before the window is shown: a GL renderer may have SDL make the window anew.
  ChoosePresentation();
  ApplyIcon();
  SDL_ShowWindow(FWindow);
  Visible = true;
  const std::vector<TControl*> Controls = FControls;
  for (TControl* Control : Controls) Control->FormShown();
}

void TForm::ApplyIcon() {
  if (!Application || Application->Icon.empty()) return;
  // A missing or broken icon only costs the window its icon.
  try {
    SDL_Surface* Icon = CreateIconSurface(Application->Icon);
    SDL_SetWindowIcon(FWindow, Icon);
    SDL_FreeSurface(Icon);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", Application->Title.c_str(), E.what());
  }
}

namespace {

// A problem of presentation, told once: a frame that cannot be shown is no error of the game's, and 43 a second
// would bury everything else on standard error.
void ReportOnce(bool& Told, const char* What) {
  if (Told) return;
  Told = true;
  std::fprintf(stderr, "pellimore: %s: %s\n", What, SDL_GetError());
}

// Mesa's CPU rasterisers (Xvfb, most virtual machines) enlarge a frame at a greater cost than our own loop does.
bool SoftwareRasteriser(SDL_Renderer* Renderer) {
  SDL_RendererInfo Info;
  if (SDL_GetRendererInfo(Renderer, &Info) != 0) {
    std::fprintf(stderr, "pellimore: cannot query the renderer: %s\n", SDL_GetError());
    return true;
  }
  if (Info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(Info.name, "opengl", 6) != 0) return false;
  // The renderer's GL context is current once it is made; its renderer string names the rasteriser.
  constexpr unsigned GlRenderer = 0x1F01;
  using TGetString = const unsigned char* (*)(unsigned);
  const auto GetString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* Name = GetString && SDL_GL_GetCurrentContext() ? reinterpret_cast<const char*>(GetString(GlRenderer))
                                                              : nullptr;
  if (!Name) return true;
  for (const char* Soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(Name, Soft)) return true;
  return false;
}

}  // namespace

void TForm::ChoosePresentation() {
  // PELLIMORE_PRESENTATION=renderer or =surface takes that path whatever the rasteriser, for tests and measurements.
  const char* Forced = SDL_getenv("PELLIMORE_PRESENTATION");
  const std::string Asked = Forced ? Forced : "";
  if (Asked == "surface") return;
  const char* Driver = SDL_GetCurrentVideoDriver();
  // The invisible drivers of the tests read the window surface back.
  if (Asked != "renderer" && Driver && (std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0))
    return;
  // An X server without direct rendering (Xvfb, Xvnc, most virtual machines) offers only Mesa's CPU rasteriser; asking
  // GL itself would load it, and with it some 70 MB that stay for the whole run.
  if (Asked != "renderer" && Driver && std::strcmp(Driver, "x11") == 0 && !DirectRendering(FWindow)) return;
  // Asked for, any renderer will do, SDL's own software one included (the tests' invisible drivers have no other).
  FRenderer = SDL_CreateRenderer(FWindow, -1, Asked == "renderer" ? 0 : SDL_RENDERER_ACCELERATED);
  if (!FRenderer) {
    std::fprintf(stderr, "pellimore: no renderer, presenting into the window surface: %s\n", SDL_GetError());
    return;
  }
  if (Asked == "renderer" || !SoftwareRasteriser(FRenderer)) return;
  SDL_DestroyRenderer(FRenderer);
  FRenderer = nullptr;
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
  FLogicalWidth = LogicalWidth;
  FLogicalHeight = LogicalHeight;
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
    std::fprintf(stderr, "pellimore: %s: %s\n", Message, SDL_GetError());
    throw Exception(Message);
  }
  FFullScreen = true;
  FRepaintAll = true;
}

// Fills what a picture at Covered leaves of the target: filling all of it each frame costs as much as the picture.
static void FillAround(SDL_Surface* Target, const SDL_Rect& Covered, Uint32 Value) {
  const SDL_Rect Whole{0, 0, Target->w, Target->h};
  SDL_Rect C;
  if (!SDL_IntersectRect(&Covered, &Whole, &C)) {
    SDL_FillRect(Target, nullptr, Value);
    return;
  }
  const SDL_Rect Around[4] = {{0, 0, Target->w, C.y},
                              {0, C.y + C.h, Target->w, Target->h - C.y - C.h},
                              {0, C.y, C.x, C.h},
                              {C.x + C.w, C.y, Target->w - C.x - C.w, C.h}};
  for (const SDL_Rect& R : Around) {
    if (R.w <= 0 || R.h <= 0) continue;
    if (Target->format->BytesPerPixel != 4) {
      SDL_FillRect(Target, &R, Value);
      continue;
    }
    // Plain stores: SDL's fill streams past the cache and is slow on the short rows beside the picture.
    for (int Y = R.y; Y < R.y + R.h; ++Y)
      std::fill_n(reinterpret_cast<Uint32*>(static_cast<Uint8*>(Target->pixels) + Y * Target->pitch) + R.x, R.w, Value);
  }
}

// A 16-bit picture onto the 32-bit screen picture with the channel values that SDL_GetRGB reads from it: SDL's own
// copy from RGB565 reads some greens one step lower (full green as 254, so white would not be white).
static bool Copy565(SDL_Surface* Picture, SDL_Surface* Target, const SDL_Rect& At) {
  if (Picture->format->format != SDL_PIXELFORMAT_RGB565 || Target->format->format != SDL_PIXELFORMAT_RGB888)
    return false;
  static const std::vector<Uint32> Table = [] {
    std::vector<Uint32> T(65536);
    SDL_PixelFormat* F = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
    for (Uint32 V = 0; V < 65536; ++V) {
      Uint8 R = 0, G = 0, B = 0;
      if (F) SDL_GetRGB(V, F, &R, &G, &B);
      T[V] = static_cast<Uint32>(R) << 16 | static_cast<Uint32>(G) << 8 | B;
    }
    if (F) SDL_FreeFormat(F);
    return T;
  }();
  const SDL_Rect Whole{0, 0, Target->w, Target->h};
  SDL_Rect C;
  if (!SDL_IntersectRect(&At, &Whole, &C)) return true;
  for (int Y = C.y; Y < C.y + C.h; ++Y) {
    const auto* From = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(Picture->pixels) +
                                                       (Y - At.y) * Picture->pitch) + (C.x - At.x);
    auto* To = reinterpret_cast<Uint32*>(static_cast<Uint8*>(Target->pixels) + Y * Target->pitch) + C.x;
    for (int X = 0; X < C.w; ++X) To[X] = Table[From[X]];
  }
  return true;
}

// Stores a row to the screen past the caches: the enlarged picture is read only by the window system, and on a
// large screen it is many times the size of the caches, so ordinary stores would first read every line they fill.
static void StreamRow(Uint32* To, const Uint32* From, int Count) {
  int X = 0;
#if defined(__SSE2__)
  for (; X < Count && (reinterpret_cast<std::uintptr_t>(To + X) & 15) != 0; ++X) To[X] = From[X];
  for (; X + 4 <= Count; X += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(To + X), _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + X)));
#endif
  for (; X < Count; ++X) To[X] = From[X];
}

// The part Part of the screen picture enlarged by a whole factor to (ToX, ToY) of the target: each row widened once
// into a buffer that stays in the cache, then streamed to its Factor rows of the screen.
static bool ScaleWhole(SDL_Surface* Source, const SDL_Rect& Part, SDL_Surface* Target, int ToX, int ToY, int Factor) {
  if (Source->format->format != Target->format->format || Source->format->BytesPerPixel != 4) return false;
  const int Width = Part.w * Factor;
  if (ToX < 0 || ToY < 0 || ToX + Width > Target->w || ToY + Part.h * Factor > Target->h) return false;
  static std::vector<Uint32> Row;
  Row.resize(static_cast<size_t>(Width));
  for (int Y = 0; Y < Part.h; ++Y) {
    const auto* From =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(Source->pixels) + (Part.y + Y) * Source->pitch) +
        Part.x;
    Uint32* Wide = Row.data();
    if (Factor == 2) {
      // The common case on today's screens, written so that the compiler can widen it.
      for (int X = 0; X < Part.w; ++X) Wide[2 * X] = Wide[2 * X + 1] = From[X];
    } else {
      for (int X = 0; X < Part.w; ++X)
        for (int K = 0; K < Factor; ++K) *Wide++ = From[X];
    }
    auto* First = static_cast<Uint8*>(Target->pixels) + (ToY + Y * Factor) * Target->pitch;
    for (int K = 0; K < Factor; ++K)
      StreamRow(reinterpret_cast<Uint32*>(First + K * Target->pitch) + ToX, Row.data(), Width);
  }
#if defined(__SSE2__)
  _mm_sfence();
#endif
  return true;
}

SDL_Surface* TForm::Compose(SDL_Surface* Picture, int X, int Y, int Width, int Height, SDL_Rect& Changed) {
  const SDL_Rect All{0, 0, Width, Height};
  SDL_Rect At{X, Y, Picture->w, Picture->h};
  bool Whole = false;
  if (!FComposed || FComposed->w != Width || FComposed->h != Height) {
    if (FComposed) SDL_FreeSurface(FComposed);
    FComposed = SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGB888);
    if (!FComposed) return nullptr;
    Whole = true;
  }
  const bool Moved = Whole || X != FComposedX || Y != FComposedY || Color != FComposedColor;
  if (Moved) {
    // What the picture left uncovered before and now: the form's colour, only where the picture moves.
    const Uint32 Back = SDL_MapRGB(FComposed->format, Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    FillAround(FComposed, At, Back);
  }
  if (!Copy565(Picture, FComposed, At) && SDL_BlitSurface(Picture, nullptr, FComposed, &At) != 0) return nullptr;
  SDL_Rect Before{FComposedX, FComposedY, Picture->w, Picture->h}, Both = At;
  if (Whole || Color != FComposedColor) Both = All;
  else if (Moved) SDL_UnionRect(&At, &Before, &Both);
  if (!SDL_IntersectRect(&Both, &All, &Changed)) Changed = {0, 0, 0, 0};
  FComposedX = X;
  FComposedY = Y;
  FComposedColor = Color;
  return FComposed;
}

// The largest whole factor by which Width x Height fits the target, the result centred.
static SDL_Rect Enlarged(int Width, int Height, int TargetWidth, int TargetHeight, int& Factor) {
  Factor = std::max(1, std::min(TargetWidth / Width, TargetHeight / Height));
  return {(TargetWidth - Width * Factor) / 2, (TargetHeight - Height * Factor) / 2, Width * Factor, Height * Factor};
}

void TForm::PresentControl(SDL_Surface* Picture, int X, int Y) {
  if (!FWindow) return;
  if (FRenderer)
    PresentByRenderer(Picture, X, Y);
  else
    PresentIntoSurface(Picture, X, Y);
}

void TForm::PresentByRenderer(SDL_Surface* Picture, int X, int Y) {
  static bool Told = false;
  int Width = FLogicalWidth, Height = FLogicalHeight;
  if (!FFullScreen) SDL_GetWindowSize(FWindow, &Width, &Height);
  if (Width <= 0 || Height <= 0) return;
  SDL_Rect Changed;
  SDL_Surface* Frame = Compose(Picture, X, Y, Width, Height, Changed);
  if (!Frame) return ReportOnce(Told, "cannot compose the frame");
  int TextureWidth = 0, TextureHeight = 0;
  if (FTexture && SDL_QueryTexture(FTexture, nullptr, nullptr, &TextureWidth, &TextureHeight) != 0)
    return ReportOnce(Told, "cannot query the frame's texture");
  if (!FTexture || TextureWidth != Width || TextureHeight != Height) {
    if (FTexture) SDL_DestroyTexture(FTexture);
    FTexture = SDL_CreateTexture(FRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, Width, Height);
    if (!FTexture) return ReportOnce(Told, "cannot create the frame's texture");
    // Whole factors, each pixel a sharp square.
    if (SDL_SetTextureScaleMode(FTexture, SDL_ScaleModeNearest) != 0)
      return ReportOnce(Told, "cannot set the texture's scaling");
    Changed = {0, 0, Width, Height};
  }
  int OutWidth = 0, OutHeight = 0;
  if (SDL_GetRendererOutputSize(FRenderer, &OutWidth, &OutHeight) != 0)
    return ReportOnce(Told, "cannot read the renderer's size");
  int Factor = 1;
  const SDL_Rect Scaled = Enlarged(Width, Height, OutWidth, OutHeight, Factor);
  // The upload is the CPU's whole share: only what changed, at most the logical picture, whatever the screen.
  const void* Pixels = static_cast<const Uint8*>(Frame->pixels) + Changed.y * Frame->pitch + Changed.x * 4;
  if ((Changed.w > 0 && Changed.h > 0 && SDL_UpdateTexture(FTexture, &Changed, Pixels, Frame->pitch) != 0) ||
      SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(FRenderer) != 0 ||
      SDL_RenderCopy(FRenderer, FTexture, nullptr, &Scaled) != 0)
    return ReportOnce(Told, "cannot draw the frame");
  SDL_RenderPresent(FRenderer);
}

void TForm::PresentIntoSurface(SDL_Surface* Picture, int X, int Y) {
  static bool Told = false;
  SDL_Surface* Target = SDL_GetWindowSurface(FWindow);
  if (!Target) return ReportOnce(Told, "no window surface to present into");
  if (Target->w != FTargetWidth || Target->h != FTargetHeight) {
    FTargetWidth = Target->w;
    FTargetHeight = Target->h;
    FRepaintAll = true;
  }
  if (!FFullScreen) {
    const Uint32 Back = SDL_MapRGB(Target->format, Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    SDL_Rect At{X, Y, Picture->w, Picture->h};
    FillAround(Target, At, Back);
    if (!Copy565(Picture, Target, At) && SDL_BlitSurface(Picture, nullptr, Target, &At) != 0)
      return ReportOnce(Told, "cannot copy the frame to the window");
    FRepaintAll = false;
    if (SDL_UpdateWindowSurface(FWindow) != 0) ReportOnce(Told, "cannot update the window");
    return;
  }
  SDL_Rect Changed;
  SDL_Surface* Frame = Compose(Picture, X, Y, FLogicalWidth, FLogicalHeight, Changed);
  if (!Frame) return ReportOnce(Told, "cannot compose the frame");
  int Factor = 1;
  const SDL_Rect Scaled = Enlarged(FLogicalWidth, FLogicalHeight, Target->w, Target->h, Factor);
  // The bars, and the form's colour around a picture that stays in place, are drawn once: each frame enlarges only
  // what changed, and only that part of the window is shown anew.
  const bool Whole = FRepaintAll;
  if (Whole) {
    FillAround(Target, Scaled, SDL_MapRGB(Target->format, 0, 0, 0));
    Changed = {0, 0, FLogicalWidth, FLogicalHeight};
  }
  SDL_Rect To{Scaled.x + Changed.x * Factor, Scaled.y + Changed.y * Factor, Changed.w * Factor, Changed.h * Factor};
  if (Changed.w > 0 && Changed.h > 0 && !ScaleWhole(Frame, Changed, Target, To.x, To.y, Factor)) {
    if ((Factor == 1 ? SDL_BlitSurface(Frame, &Changed, Target, &To) : SDL_BlitScaled(Frame, &Changed, Target, &To)) != 0)
      return ReportOnce(Told, "cannot copy the frame to the screen");
  }
  FRepaintAll = false;
  SDL_Rect Shown;
  const SDL_Rect All{0, 0, Target->w, Target->h};
  int Result = 0;
  if (Whole)
    Result = SDL_UpdateWindowSurface(FWindow);
  else if (SDL_IntersectRect(&To, &All, &Shown))
    Result = SDL_UpdateWindowSurfaceRects(FWindow, &Shown, 1);
  if (Result != 0) ReportOnce(Told, "cannot update the screen");
}

void TForm::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TForm::RepaintControls() {
  FRepaintAll = true;
  for (TControl* Control : FControls) Control->Repaint();
}
