// The application's message loop on SDL events, forms as SDL windows, and the routing of events to modal windows.
#include "Forms.h"

#include "DIB.h"
#include "Dialogs.h"
#include "Gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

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

void TApplication::Initialize() {
  if (FInitialized) return;
  // The software window surface: a GL-backed one costs several times the CPU for a 320-pixel picture.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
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
  FInitialized = true;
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
  // Instead of polling, sleep until shortly before the next tick is due; any event wakes us at once.
  const std::uint32_t Due = IdleDue();
  if (Due == 0) return;
  if (Due == UINT32_MAX) {
    // Nothing due (the timer stopped, as under the slow-machine warning): SDL turns SIGTERM and SIGINT into its quit
    // event only when it next looks at its queue, which a signal does not always wake, so look every so often.
    if (SDL_WaitEventTimeout(&Event, SignalLatency)) Dispatch(Event);
  } else if (Due > 1) {
    if (SDL_WaitEventTimeout(&Event, static_cast<int>(Due - 1))) Dispatch(Event);
  } else {
    // The last millisecond: short sleeps on the clock alone, so the tick comes the moment the millisecond clock
    // reaches it; events wait at most that millisecond.
    while (IdleDue() != 0 && !FTerminated) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

TForm* TApplication::FormOfWindow(std::uint32_t WindowID) const {
  for (TForm* Form : FForms)
    if (Form->Handle() && SDL_GetWindowID(Form->Handle()) == WindowID) return Form;
  return FMainForm;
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
      case SDL_KEYDOWN: {
        // A modal window takes the keys of its own window; the forms under it get none.
        if (!FModal.empty()) {
          if (FModal.back()->WindowID() == Event.key.windowID) FModal.back()->HandleEvent(Event);
          break;
        }
        std::uint16_t Key = VirtualKey(Event.key.keysym.sym, Event.key.keysym.mod);
        if (Key == 0) break;
        TForm* Form = FormOfWindow(Event.key.windowID);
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
  // A real mode of that size where the display has one; otherwise the whole desktop, the picture scaled up.
  bool Done = false;
  const int Display = SDL_GetWindowDisplayIndex(FWindow);
  for (int I = 0, N = SDL_GetNumDisplayModes(Display); I < N && !Done; ++I) {
    SDL_DisplayMode Mode;
    if (SDL_GetDisplayMode(Display, I, &Mode) != 0) continue;
    if (Mode.w != LogicalWidth || Mode.h != LogicalHeight) continue;
    Done = SDL_SetWindowDisplayMode(FWindow, &Mode) == 0 && SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN) == 0;
  }
  if (!Done) Done = SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  if (!Done) throw Exception(std::string(Message) + ": " + SDL_GetError());
  FFullScreen = true;
  if (FComposed) SDL_FreeSurface(FComposed);
  FComposed = SDL_CreateRGBSurfaceWithFormat(0, LogicalWidth, LogicalHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (!FComposed) throw Exception(std::string("Cannot create the screen picture: ") + SDL_GetError());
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

// The screen picture enlarged by a whole factor: each pixel repeated along its row, the row then copied.
static bool ScaleWhole(SDL_Surface* Source, SDL_Surface* Target, const SDL_Rect& Scaled, int Factor) {
  if (Source->format->format != Target->format->format || Source->format->BytesPerPixel != 4) return false;
  if (Scaled.x < 0 || Scaled.y < 0 || Scaled.x + Scaled.w > Target->w || Scaled.y + Scaled.h > Target->h) return false;
  for (int Y = 0; Y < Source->h; ++Y) {
    const auto* From = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(Source->pixels) + Y * Source->pitch);
    auto* First = static_cast<Uint8*>(Target->pixels) + (Scaled.y + Y * Factor) * Target->pitch;
    auto* To = reinterpret_cast<Uint32*>(First) + Scaled.x;
    if (Factor == 2) {
      // The common case on today's screens, written so that the compiler can widen it.
      for (int X = 0; X < Source->w; ++X) To[2 * X] = To[2 * X + 1] = From[X];
    } else {
      for (int X = 0; X < Source->w; ++X)
        for (int K = 0; K < Factor; ++K) *To++ = From[X];
    }
    for (int K = 1; K < Factor; ++K)
      std::memcpy(First + K * Target->pitch + Scaled.x * 4, First + Scaled.x * 4, static_cast<size_t>(Scaled.w) * 4);
  }
  return true;
}

void TForm::PresentControl(SDL_Surface* Picture, int X, int Y) {
  if (!FWindow) return;
  SDL_Surface* Target = SDL_GetWindowSurface(FWindow);
  if (!Target) return;
  SDL_Surface* Client = FFullScreen ? FComposed : Target;
  const Uint32 Back = SDL_MapRGB(Client->format, Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
  SDL_Rect At{X, Y, Picture->w, Picture->h};
  FillAround(Client, At, Back);
  if (!Copy565(Picture, Client, At)) SDL_BlitSurface(Picture, nullptr, Client, &At);
  if (FFullScreen) {
    // The largest whole factor that fits, centred, with black bars.
    const int Factor = std::max(1, std::min(Target->w / FLogicalWidth, Target->h / FLogicalHeight));
    SDL_Rect Scaled{(Target->w - FLogicalWidth * Factor) / 2, (Target->h - FLogicalHeight * Factor) / 2,
                    FLogicalWidth * Factor, FLogicalHeight * Factor};
    FillAround(Target, Scaled, SDL_MapRGB(Target->format, 0, 0, 0));
    if (Factor == 1)
      SDL_BlitSurface(FComposed, nullptr, Target, &Scaled);
    else if (!ScaleWhole(FComposed, Target, Scaled, Factor))
      SDL_BlitScaled(FComposed, nullptr, Target, &Scaled);
  }
  SDL_UpdateWindowSurface(FWindow);
}

void TForm::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TForm::RepaintControls() {
  for (TControl* Control : FControls) Control->Repaint();
}
