// The platform's modal message dialog and the application's error box: windows of our own, drawn with the canvas's
// fonts, so that they look and answer the same on every desktop and need no other program.
#pragma once

#include "Forms.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
class TCanvasFont;
class TPresenter;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = std::set<TMsgDlgBtn>;
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

// A message dialog with one OK button, which is both its default and its cancel button: Enter (either one) and Esc
// press it on their key-down, Space on its release as a focused button is pressed, a click on its release over the
// button, and so does its close box. The key that closes it, with its repeats and its release, stays the dialog's. It is centred on the screen, above the main form (transient
// for it), and runs the application's own loop until it is answered or the application terminates.
class TMessageForm : public TModalWindow {
public:
  TMessageForm(std::string Caption, std::string Msg, TMsgDlgType DlgType, bool RunsIdle);
  ~TMessageForm() override;
  TMessageForm(const TMessageForm&) = delete;
  TMessageForm& operator=(const TMessageForm&) = delete;

  // mrOk once answered; mrCancel when the application terminated while it was open.
  int ShowModal();

  const std::string& Caption() const { return FCaption; }
  TMsgDlgType DlgType() const { return FDlgType; }
  // The text as broken between words into lines.
  const std::vector<std::string>& Lines() const { return FLines; }
  SDL_Window* Handle() const { return FWindow; }
  // The dialog's picture as last drawn, client coordinates.
  SDL_Surface* Picture() const { return FPicture; }
  // The OK button's place in the client area.
  void ButtonBounds(int& X, int& Y, int& W, int& H) const;

  std::uint32_t WindowID() const override;
  void HandleEvent(const SDL_Event& Event) override;
  void BringToFront() override;
  bool RunsIdle() const override { return FRunsIdle; }

private:
  void Layout();
  void Paint();
  void Press();
  bool InButton(int X, int Y) const;
  // Where a point of the window lies on the picture.
  int PictureX(int X) const;
  int PictureY(int Y) const;

  std::string FCaption, FMsg;
  TMsgDlgType FDlgType;
  bool FRunsIdle;
  int FResult = mrNone;
  bool FMouseDown = false;
  // Space went down on the dialog: its release presses OK.
  bool FSpaceDown = false;
  std::unique_ptr<TCanvasFont> FFont;
  std::vector<std::string> FLines;
  int FWidth = 0, FHeight = 0, FTextLeft = 0, FTextTop = 0, FButtonLeft = 0, FButtonTop = 0;
  SDL_Window* FWindow = nullptr;
  SDL_Surface* FPicture = nullptr;
  // Shows the picture on the window, enlarged as the form's is: the application's scale, a HiDPI drawable.
  std::unique_ptr<TPresenter> FPresenter;
};

// The topmost open message dialog, or nullptr.
TMessageForm* ActiveMessageForm();

// Shows a message dialog and waits for its answer; the frame timer goes on ticking meanwhile. Without a display the
// text goes to standard error instead, and the answer is OK.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

// The application's error box, of the error kind, under the application's title: no idle processing, and so no
// tick, while it is open. The program's entry makes it the application's OnException.
void ShowErrorBox(TObject* Sender, const std::exception& E);
