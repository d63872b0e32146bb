// The message dialog's window: its layout, its drawing with our fonts and shapes, its keys and clicks, its loop.
#include "Dialogs.h"

#include "Desktop.h"
#include "Graphics.h"
#include "Presentation.h"
#include "System.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace {

std::vector<TMessageForm*> OpenForms;

// Dialog windows are hidden when a dialog closes and used again by the next one, and destroyed only at the end of
// the run. On X11, SDL 2.26 sends each wake-up of its event wait to its newest window over a second connection; a
// wake-up that reaches the server just after that window was destroyed is an X error.
std::vector<SDL_Window*> SpareWindows;

// Destroys the windows that closed dialogs left for the next ones, at the end of the application's run.
void ReleaseDialogWindows() {
  for (SDL_Window* Window : SpareWindows) SDL_DestroyWindow(Window);
  SpareWindows.clear();
}

bool OnWayland() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  return Driver && std::string(Driver) == "wayland";
}

// Ties the dialog to the form it stands over: a transient window on X11, a child toplevel on Wayland, where the
// compositor keeps it above its parent and gives the parent the keyboard back when it goes.
void TieTo(SDL_Window* Dialog, SDL_Window* Owner) {
  if (Owner && SDL_SetWindowModalFor(Dialog, Owner) != 0) SaySDLError("Cannot keep the dialog above the main form");
}

// A closed dialog's window: kept hidden for the next dialog, but on Wayland destroyed. A hidden Wayland window keeps
// its surface, and weston leaves the keyboard on that unmapped surface, so that no window has it; a destroyed one
// makes the compositor hand the keyboard on, to the window below. Wayland's wake-ups name no window.
void PutAway(SDL_Window* Window) {
  if (OnWayland()) {
    SDL_DestroyWindow(Window);
  } else {
    // Nothing waits for the window manager to let go of it: the next dialog takes it only once it has (SpareWindow).
    SDL_HideWindow(Window);
    SpareWindows.push_back(Window);
    if (Application) Application->AddShutdown(ReleaseDialogWindows);
  }
}

// A hidden dialog window that the window manager has let go of, taken from the spares; null if there is none. One it
// still holds is left for a later dialog: showing it again meanwhile would meet a window manager still taking its old
// frame apart.
SDL_Window* SpareWindow() {
  const auto Free = std::find_if(SpareWindows.begin(), SpareWindows.end(), ReleasedByWindowManager);
  if (Free == SpareWindows.end()) return nullptr;
  SDL_Window* Window = *Free;
  SpareWindows.erase(Free);
  return Window;
}

SDL_Window* OwnerWindow() {
  return Application && Application->MainForm() ? Application->MainForm()->Handle() : nullptr;
}

// Sizes in pixels at 96 dots per inch, after the form library's message dialog.
constexpr int Margin = 12, IconSize = 32, IconGap = 12, ButtonWidth = 75, ButtonHeight = 25, ButtonGap = 16;
constexpr int FontSize = 9;
const char* const FontName = "MS Sans Serif";

constexpr Uint32 Face = 0xF0F0F0, Ink = 0x000000, ButtonFace = 0xE1E1E1, Light = 0xFFFFFF, Shadow = 0xA0A0A0;

// Too little memory to build a dialog: the program ends, as it does where it cannot build its form at the start.
class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};

// What the window system's libraries take for a dialog beside its window's picture: its window, its icon, the
// requests and replies on the way.
constexpr std::size_t WindowSystemMargin = 1 << 20;

// A dialog that could not be built for want of memory: said so, or a failure with no room left after it, whatever
// the library that failed made of it (SDL_ttf and FreeType have said "Couldn't load font file").
bool ForWantOfMemory(const std::exception& E) {
  return dynamic_cast<const EOutOfMemory*>(&E) || dynamic_cast<const std::bad_alloc*>(&E) ||
         OutOfMemory(E.what()) || !AddressSpaceFree(WindowSystemMargin);
}

bool HaveDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* Driver = SDL_GetCurrentVideoDriver();
  // SDL's dummy driver shows nothing and has no keyboard: the headless game's, and the soak's.
  return Driver && std::string(Driver) != "dummy";
}

// The text broken between words so that no line is wider than Width; blanks inside a line are kept as they are.
std::vector<std::string> BreakLines(const std::string& Msg, TCanvasFont& Font, int Width) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  while (Start <= Msg.size()) {
    std::size_t End = Msg.find('\n', Start);
    if (End == std::string::npos) End = Msg.size();
    const std::string Paragraph = Msg.substr(Start, End - Start);
    std::string Line;
    std::size_t P = 0;
    while (P <= Paragraph.size()) {
      std::size_t Q = Paragraph.find(' ', P);
      if (Q == std::string::npos) Q = Paragraph.size();
      const std::string Word = Paragraph.substr(P, Q - P);
      const std::string Longer = (P == 0 ? "" : Line + " ") + Word;
      int W = 0, H = 0;
      Font.Extent(Longer, W, H);
      if (W > Width && !Line.empty() && !Word.empty()) {
        Lines.push_back(Line);
        Line = Word;
      } else if (!(Line.empty() && Word.empty() && P > 0)) {
        Line = Longer;
      }
      P = Q + 1;
    }
    Lines.push_back(Line);
    Start = End + 1;
  }
  return Lines;
}

void Fill(SDL_Surface* S, int X, int Y, int W, int H, Uint32 Color) {
  const SDL_Rect R{X, Y, W, H};
  if (SDL_FillRect(S, &R, SDL_MapRGB(S->format, Color >> 16, (Color >> 8) & 0xFF, Color & 0xFF)) != 0)
    SaySDLError("Cannot draw the dialog");
}

// A shape given by whether a point lies inside it, blended over the picture with 4 x 4 samples per pixel so that
// its edges are smooth. Points are in the icon's own 32 x 32 square.
void Shade(SDL_Surface* S, int Left, int Top, const std::function<bool(double, double)>& Inside, Uint32 Color) {
  auto* Pixels = static_cast<Uint32*>(S->pixels);
  const int Pitch = S->pitch / 4;
  for (int Y = 0; Y < IconSize; ++Y)
    for (int X = 0; X < IconSize; ++X) {
      int Hits = 0;
      for (int J = 0; J < 4; ++J)
        for (int I = 0; I < 4; ++I) Hits += Inside(X + (I + 0.5) / 4, Y + (J + 0.5) / 4);
      if (Hits == 0) continue;
      Uint32& P = Pixels[(Top + Y) * Pitch + Left + X];
      auto Mix = [Hits](Uint32 Old, Uint32 New, int Shift) {
        const int O = (Old >> Shift) & 0xFF, N = (New >> Shift) & 0xFF;
        return static_cast<Uint32>((O * (16 - Hits) + N * Hits + 8) / 16) << Shift;
      };
      P = Mix(P, Color, 16) | Mix(P, Color, 8) | Mix(P, Color, 0);
    }
}

// The kind's icon: a blue disc with an "i", a yellow triangle with an "!", a red disc with a cross.
void DrawIcon(SDL_Surface* S, int Left, int Top, TMsgDlgType Kind) {
  auto Disc = [](double CX, double CY, double R) {
    return [=](double X, double Y) { return (X - CX) * (X - CX) + (Y - CY) * (Y - CY) <= R * R; };
  };
  auto Box = [](double X0, double Y0, double X1, double Y1) {
    return [=](double X, double Y) { return X >= X0 && X <= X1 && Y >= Y0 && Y <= Y1; };
  };
  switch (Kind) {
    case mtWarning: {
      auto Triangle = [](double Inset) {
        return [=](double X, double Y) {
          // Apex at (16, 1 + 2 Inset), base at y = 30 - Inset; the sides slope two down for one across.
          const double Half = (Y - 1 - 2 * Inset) / 2;
          return Y <= 30 - Inset && Half >= 0 && std::abs(X - 16) <= Half;
        };
      };
      Shade(S, Left, Top, Triangle(0), 0x8C6400);
      Shade(S, Left, Top, Triangle(1.5), 0xFFCC00);
      Shade(S, Left, Top, Box(14.5, 10, 17.5, 21), Ink);
      Shade(S, Left, Top, Box(14.5, 23.5, 17.5, 26.5), Ink);
      break;
    }
    case mtError: {
      Shade(S, Left, Top, Disc(16, 16, 15.5), 0x8C0000);
      Shade(S, Left, Top, Disc(16, 16, 14), 0xD21E1E);
      auto Cross = [](double X, double Y) {
        const double U = X - 16, V = Y - 16;
        return std::abs(U) <= 7.5 && std::abs(V) <= 7.5 && (std::abs(U - V) <= 2.6 || std::abs(U + V) <= 2.6);
      };
      Shade(S, Left, Top, Cross, Light);
      break;
    }
    default: {
      Shade(S, Left, Top, Disc(16, 16, 15.5), 0x00387F);
      Shade(S, Left, Top, Disc(16, 16, 14), 0x005AD2);
      Shade(S, Left, Top, Disc(16, 9, 2.4), Light);
      Shade(S, Left, Top, Box(14, 13, 18, 25), Light);
      break;
    }
  }
}

const char* CaptionOf(TMsgDlgType Kind) {
  switch (Kind) {
    case mtWarning: return "Warnung";
    case mtError: return "Fehler";
    case mtInformation: return "Information";
    case mtConfirmation: return "Bestätigen";
    case mtCustom: break;
  }
  return nullptr;
}

int Run(const std::string& Caption, const std::string& Msg, TMsgDlgType Kind, bool RunsIdle, bool SayWithout) {
  if (Application && Application->Terminated()) return mrCancel;
  if (Application && HaveDisplay()) {
    try {
      TMessageForm Form(Caption, Msg, Kind, RunsIdle);
      return Form.ShowModal();
    } catch (const std::exception& E) {
      if (ForWantOfMemory(E)) {
        // Said as SDL says it, which makes the line the program's last (Say).
        std::string Why = ReasonOf(E);
        if (!OutOfMemory(Why)) Why += ": Out of memory";
        Say("Cannot show the dialog: " + Why);
        Application->Terminate(1);
        return mrCancel;
      }
      Say(std::string("Cannot show the dialog: ") + E.what());
    }
  }
  if (SayWithout) Say(Caption + ": " + Msg);
  return mrOk;
}

}  // namespace

TMessageForm::TMessageForm(std::string Caption, std::string Msg, TMsgDlgType DlgType, bool RunsIdle)
    : FCaption(std::move(Caption)), FMsg(std::move(Msg)), FDlgType(DlgType), FRunsIdle(RunsIdle) {}

TMessageForm::~TMessageForm() {
  FPresenter.reset();
  if (FPicture) SDL_FreeSurface(FPicture);
  if (FWindow) PutAway(FWindow);
  OpenForms.erase(std::remove(OpenForms.begin(), OpenForms.end(), this), OpenForms.end());
}

TMessageForm* ActiveMessageForm() { return OpenForms.empty() ? nullptr : OpenForms.back(); }

void TMessageForm::Layout() {
  // The screen's size is asked of the window system before the dialog takes memory of its own, and only with the
  // margin free that the window system's libraries need (below, before the window).
  if (!AddressSpaceFree(WindowSystemMargin)) throw EOutOfMemory("no room for the dialog");
  SDL_Window* Owner = OwnerWindow();
  int Display = Owner ? SDL_GetWindowDisplayIndex(Owner) : 0;
  if (Display < 0) Display = 0;
  SDL_Rect Screen{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(Display, &Screen) != 0) SaySDLError("Cannot read the screen's size for the dialog");
  FFont = std::make_unique<TCanvasFont>(FontName, FontSize, faSettle);
  // At most half the screen wide, as the form library has it, and no wider than reads well.
  const int TextWidth = std::clamp(Screen.w / 2, 200, 440);
  FLines = BreakLines(FMsg, *FFont, TextWidth);
  int Widest = 0;
  for (const std::string& Line : FLines) {
    int W = 0, H = 0;
    FFont->Extent(Line, W, H);
    Widest = std::max(Widest, W);
  }
  const int TextHeight = static_cast<int>(FLines.size()) * FFont->LineSkip();
  FTextLeft = Margin + IconSize + IconGap;
  FTextTop = Margin + std::max(0, (IconSize - TextHeight) / 2);
  FWidth = std::max(FTextLeft + Widest + Margin, ButtonWidth + 2 * Margin);
  FButtonTop = Margin + std::max(IconSize, TextHeight) + ButtonGap;
  FHeight = FButtonTop + ButtonHeight + Margin;
  FButtonLeft = (FWidth - ButtonWidth) / 2;

  FPicture = SDL_CreateRGBSurfaceWithFormat(0, FWidth, FHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (!FPicture) throw Exception(std::string("Cannot create the dialog's picture: ") + SDLError());
  // As many times larger as the form's window.
  const int Scale = Application && Application->Scale > 0 ? Application->Scale : 1;
  // Xlib and xcb do not survive an allocation that fails inside them: xcb aborts (append_pending_request:
  // Assertion 'node' failed) or Xlib waits for a reply for good (in XInternAtom). So the window is asked for only
  // where its picture fits beside a margin for them: once on X11, in up to three buffers of a HiDPI output's scale
  // on Wayland.
  const std::size_t WindowBytes =
      static_cast<std::size_t>(FWidth) * FHeight * 4 * Scale * Scale * (OnWayland() ? 12 : 1);
  if (!AddressSpaceFree(WindowBytes + WindowSystemMargin)) throw EOutOfMemory("no room for the dialog's window");
  if ((FWindow = SpareWindow())) {
    SDL_SetWindowTitle(FWindow, FCaption.c_str());
    SDL_SetWindowSize(FWindow, FWidth * Scale, FHeight * Scale);
    SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(Display), SDL_WINDOWPOS_CENTERED_DISPLAY(Display));
  } else {
    FWindow = SDL_CreateWindow(FCaption.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(Display),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(Display), FWidth * Scale, FHeight * Scale,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!FWindow) throw Exception(std::string("Cannot create the dialog's window: ") + SDLError());
    NameForDesktop(FWindow);
  }
  FPresenter = ChoosePresenter(FWindow);
  if (FPresenter) FPresenter->SetLogicalSize(FWidth, FHeight);
  // An X window manager reads the transient hint when the window maps; a Wayland window has a toplevel to tie only
  // while it is shown.
  if (!OnWayland()) TieTo(FWindow, Owner);
  if (Application) Application->ApplyIcon(FWindow);
}

void TMessageForm::ButtonBounds(int& X, int& Y, int& W, int& H) const {
  X = FButtonLeft;
  Y = FButtonTop;
  W = ButtonWidth;
  H = ButtonHeight;
}

bool TMessageForm::InButton(int X, int Y) const {
  return X >= FButtonLeft && X < FButtonLeft + ButtonWidth && Y >= FButtonTop && Y < FButtonTop + ButtonHeight;
}

// The window's points to the picture's pixels: the window is a whole number of times larger than the picture.
int TMessageForm::PictureX(int X) const {
  int W = 0, H = 0;
  SDL_GetWindowSize(FWindow, &W, &H);
  return W > FWidth ? X * FWidth / W : X;
}

int TMessageForm::PictureY(int Y) const {
  int W = 0, H = 0;
  SDL_GetWindowSize(FWindow, &W, &H);
  return H > FHeight ? Y * FHeight / H : Y;
}

std::uint32_t TMessageForm::WindowID() const { return FWindow ? SDL_GetWindowID(FWindow) : 0; }

void TMessageForm::Paint() {
  if (!FPicture || !FWindow) return;
  SDL_Surface* S = FPicture;
  Fill(S, 0, 0, FWidth, FHeight, Face);
  DrawIcon(S, Margin, Margin, FDlgType);
  for (std::size_t I = 0; I < FLines.size(); ++I) {
    if (FLines[I].empty()) continue;
    SDL_Surface* Glyphs = FFont->Rendered(FLines[I], Ink);
    SDL_Rect At{FTextLeft, FTextTop + static_cast<int>(I) * FFont->LineSkip(), Glyphs->w, Glyphs->h};
    if (SDL_BlitSurface(Glyphs, nullptr, S, &At) != 0) SaySDLError("Cannot draw the dialog's text");
  }
  // The default button: a black frame, its face raised (sunken while the mouse holds it), the focus mark inside.
  const int X = FButtonLeft, Y = FButtonTop, W = ButtonWidth, H = ButtonHeight;
  const bool Down = FMouseDown || FSpaceDown;
  Fill(S, X, Y, W, H, Ink);
  Fill(S, X + 1, Y + 1, W - 2, H - 2, Down ? Shadow : Light);
  Fill(S, X + 2, Y + 2, W - 3, H - 3, Down ? Light : Shadow);
  Fill(S, X + 2, Y + 2, W - 4, H - 4, ButtonFace);
  auto* Pixels = static_cast<Uint32*>(S->pixels);
  const int Pitch = S->pitch / 4;
  const Uint32 Dot = SDL_MapRGB(S->format, 0, 0, 0);
  for (int I = X + 4; I < X + W - 4; I += 2) Pixels[(Y + 4) * Pitch + I] = Pixels[(Y + H - 5) * Pitch + I] = Dot;
  for (int J = Y + 4; J < Y + H - 4; J += 2) Pixels[J * Pitch + X + 4] = Pixels[J * Pitch + X + W - 5] = Dot;
  SDL_Surface* Label = FFont->Rendered("OK", Ink);
  SDL_Rect At{X + (W - Label->w) / 2 + Down, Y + (H - Label->h) / 2 + Down, Label->w, Label->h};
  if (SDL_BlitSurface(Label, nullptr, S, &At) != 0) SaySDLError("Cannot draw the dialog's button");

  // Drawn whenever it was uncovered or pressed: each time all of it.
  if (!FPresenter) return;
  FPresenter->Invalidate();
  FPresenter->Present(S, 0, 0, RGB(0xF0, 0xF0, 0xF0));
}

void TMessageForm::Press() {
  if (FResult == mrNone) FResult = mrOk;
}

void TMessageForm::HandleEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_WINDOWEVENT:
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Press(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: Paint(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      switch (Event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_ESCAPE:
          // The default and the cancel key press at once, as a dialog's keys do; the rest of the key is ours.
          if (FResult == mrNone) Application->HoldBackKey(Event.key.keysym.sym);
          Press();
          break;
        case SDLK_SPACE:
          // Space pushes the focused button down, and its release presses it; its repeats push nothing more.
          if (!Event.key.repeat && !FSpaceDown) {
            FSpaceDown = true;
            Paint();
          }
          break;
        default: break;
      }
      break;
    case SDL_KEYUP:
      if (Event.key.keysym.sym == SDLK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        Press();
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (Event.button.button == SDL_BUTTON_LEFT && InButton(PictureX(Event.button.x), PictureY(Event.button.y))) {
        FMouseDown = true;
        Paint();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (Event.button.button == SDL_BUTTON_LEFT && FMouseDown) {
        FMouseDown = false;
        if (InButton(PictureX(Event.button.x), PictureY(Event.button.y)))
          Press();
        else
          Paint();
      }
      break;
    default:
      break;
  }
}

void TMessageForm::BringToFront() {
  if (FWindow) SDL_RaiseWindow(FWindow);
}

int TMessageForm::ShowModal() {
  Layout();
  OpenForms.push_back(this);
  Application->BeginModal(this);
  // A key that is down as the dialog opens was pressed before anyone could read it: it presses nothing here.
  Application->HoldBackKeysDown({SDLK_RETURN, SDLK_KP_ENTER, SDLK_ESCAPE, SDLK_SPACE});
  Screen->ShowPointerForDialog(true);
  struct TEnd {
    TMessageForm* Form;
    ~TEnd() {
      Application->EndModal(Form);
      Screen->ShowPointerForDialog(false);
    }
  } End{this};
  AskFixedSize(FWindow);
  SDL_ShowWindow(FWindow);
  AskFixedSize(FWindow);
  if (OnWayland()) TieTo(FWindow, OwnerWindow());
  SDL_RaiseWindow(FWindow);
  Paint();
  const bool Active = Application->Active();
  while (FResult == mrNone) {
    if (Application->Terminated()) return mrCancel;
    Application->HandleMessage();
  }
  PutAway(FWindow);
  FWindow = nullptr;
  // The keyboard goes back to the form the dialog stood over, unless another program has taken it meanwhile: the
  // window manager gives it back when asked, and where none runs the form takes it itself.
  if (Active && Application->Active() && Application->MainForm() && Application->MainForm()->Handle()) {
    SDL_RaiseWindow(Application->MainForm()->Handle());
    ReturnFocusTo(Application->MainForm()->Handle());
  }
  return FResult;
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons, int) {
  const char* Caption = CaptionOf(DlgType);
  return Run(Caption ? Caption : (Application ? Application->Title : ""), Msg, DlgType, true, true);
}

void ShowErrorBox(TObject*, const std::exception& E) {
  // The application has already said it on standard error.
  Run(Application ? Application->Title : "", E.what(), mtError, false, false);
}
