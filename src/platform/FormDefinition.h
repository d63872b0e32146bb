// A form's definition: its settings and its components in creation order, with their events named.
#pragma once

#include "DXClass.h"
#include "DXDraws.h"
#include "DXSounds.h"
#include "Forms.h"

#include <string>
#include <variant>
#include <vector>

using TComponentDefinition =
    std::variant<TDXDrawDefinition, TDXImageListDefinition, TDXTimerDefinition, TDXWaveListDefinition, TDXSoundDefinition>;

struct TFormDefinition {
  std::string Name;
  std::string ClassName;
  int Left = 0, Top = 0;
  TBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons{biSystemMenu, biMinimize, biMaximize};
  std::string Caption;
  int ClientHeight = 0, ClientWidth = 0;
  TColor Color = 0;
  TFont Font;
  bool OldCreateOrder = true;
  TPosition Position = poDesigned;
  bool Scaled = true;
  bool Visible = false;
  std::string OnCreate;
  std::string OnKeyDown;
  int PixelsPerInch = 96;
  int TextHeight = 13;
  std::vector<TComponentDefinition> Components;
};

// Builds a form's components and settings from its definition, binds their events by name and completes their
// loading; a form's ReadDefinition calls it with its own definition.
void ReadForm(TForm& Form, const TFormDefinition& Definition);
