// The platform's contract with the desktop it runs on; each desktop system answers it from a folder of its own
// (linux/: X11 and Wayland; windows/: Win32), so that no other file of the platform includes a window system's header.
// The build takes the folder of the system it builds for.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

// When the desktop's handlers go in, around SDL_Init of the video: before it and again after it, both.
enum class TVideoStart { BeforeInit, AfterInit };
// The handlers of the window system's own failures. An X protocol error is said once for each kind on standard error
// and survived (Xlib's default handler ends the program); a lost connection to the X server ends the program with one
// line and exit code 1 instead of Xlib's message. BeforeInit installs the error handler ahead of SDL's X11 driver,
// which keeps the handler it finds at its start and puts it back when it quits: a wake-up sent to a window already
// destroyed may still come back as an error after that. AfterInit installs it again in front of the handler SDL put
// in its place, and the lost connection's handler, where the driver is X11.
void InstallDesktopHandlers(TVideoStart When);
// Before SDL_Init of the video: why the display cannot be opened, empty when SDL may start. On Linux, without
// SDL_VIDEODRIVER, DISPLAY or WAYLAND_DISPLAY there is no display (SDL would fall back to its invisible drivers and
// the game would run unseen). Where SDL would start on a Wayland compositor (SDL_VIDEODRIVER names it first, or no
// DISPLAY is set), connects to it first, with a bounded wait (one round trip within two seconds), and looks for what
// SDL needs: a compositor, shared memory (and a file of it to be had), the shell, a seat and an output. SDL's own
// start-up waits without a limit and crashes on what it lacks. Where the compositor fails and DISPLAY is set, SDL is
// sent to X11, said in one line; else returns why the display cannot be opened. Windows always has its desktop.
std::string CheckDisplayBeforeStart();

// Before SDL_Init of the video: the settings SDL's drivers read at their start where the running SDL needs them to
// show the game as SDL 2 does, each one only where the user has not set it.
void SetVideoDefaultsBeforeStart();

// Remembers the Wayland connection the window lives on, for CheckDisplay; on other drivers it does nothing.
void WatchDisplayOf(SDL_Window* Window);
// Why the display is gone, empty while it is there. SDL 2.26 reads a Wayland connection the compositor has closed
// only to send a quit, as if the player had asked for one, or to crash in what it reads next: this looks first.
std::string DisplayLoss();
// Ends the program if the display is gone: "pellimore: the display went away (Why)" and exit code 1, at once, since
// every library that still holds the connection would stumble on it at the exit.
void CheckDisplay();
[[noreturn]] void EndForLostDisplay(const std::string& Why);

// Asks the window system to keep the window at its size (minimum = maximum) and to offer no minimise or maximise
// button, where the protocol lets the client say so: xdg-shell's size limits (SDL 2.26 sends none where the compositor
// decorates the window) and, on X11, the Motif hints that window managers honour. Before the window's first frame:
// a tiling compositor decides at the first frame whether a window floats.
void AskFixedSize(SDL_Window* Window);

// Names the window for the desktop as SDL_VIDEO_X11_WMCLASS says (the program sets "pellimore" unless the user set
// another), where SDL does not itself: X11's WM_CLASS under SDL 3, which names the instance after the executable.
// Before the window is first shown: window managers read the class when they take the window.
void NameForDesktop(SDL_Window* Window);

// On a desktop of a fractional scale (an output at 1.5), resizes a window that floats at its own size so that its
// pixels hold the picture it shows (PictureWidth x PictureHeight, the pictures' pixels) a whole number of times, the
// number nearest the scale: sharp and without black bars. Nothing on a whole scale, and nothing while the compositor
// decides the window's size (tiled, maximised, full screen); to be asked again whenever the window's pixels change.
void FitToDesktopScale(SDL_Window* Window, int PictureWidth, int PictureHeight);

// True when no window manager holds the window: it never took it, or has said it is done with it since it was hidden.
// A hidden window shown again before that is met by a window manager still taking its old frame apart. Asked without
// waiting: a window not yet released is left for later, and another one made meanwhile.
bool ReleasedByWindowManager(SDL_Window* Window);

// Gives the window the keyboard after another window of ours that had it has gone (a dialog closed), where nothing
// else would: on an X server without a window manager the keyboard went with the closed window to no window at all.
// Where a window manager or a compositor hands the focus on, it does nothing.
void ReturnFocusTo(SDL_Window* Window);

// True when the window system can tell that the key (an SDL key code: Enter, the keypad's Enter, Esc or Space) is held
// down at this moment: SDL lets go of every key itself when one of its windows loses the focus, while the key may still
// be held. False for any other key, and where the window system cannot tell (every display but an X server).
bool KeyDownNow(SDL_Window* Window, std::int32_t Sym);

// True when the window's display renders GL directly on a GPU (an X server with DRI3 or DRI2); without it, GL runs on
// Mesa's CPU rasteriser. Asked without loading GL.
bool DirectRendering(SDL_Window* Window);
// False where the desktop is known to give SDL's renderers no GPU, so that asking for one would only load a CPU
// rasteriser: an X server without direct rendering; Wine, whose Direct3D draws through the X server's GL, which this
// cannot see. True elsewhere, where the renderer's own answer decides. Asked without loading GL.
bool RendererMayUseGpu(SDL_Window* Window);

// The desktop's whole scale factor: on X11 GDK_SCALE, else Xft.dpi / 96 rounded down, read on the connection of
// Window (the program's first, made before it is shown); 1 where neither says more, at most 8. Wayland compositors
// tell the scale per output, and SDL applies it there.
int DesktopScale(SDL_Window* Window);
