// The main form's definition: the window, its five components with every stored setting, and the event bindings.
#include "Embedded.h"
#include "game.h"

// g++ 12 at -O3 takes the empty font style set of this static aggregate for uninitialised (a false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// TForm1::ReadDefinition hands this to ReadForm. Handlers and components are bound by name, so a
// name changed here must also change in TForm1::MethodAddress or SetPublishedField, and in the
// DXDraw and DXSound references between components. The game picks items by position: pictures 0
// and 2 are the heroes, 1 the title and 3 the background; waves 0, 1 and 2 are the sugar cube, red
// and yellow stone. Reordering either list changes what is drawn or heard. FormCreate then
// replaces the border style, the sizes and the control's place. The interval of 23 ms makes the
// wanted rate 1000 / 23, shown as 43.
const TFormDefinition Form1Definition = {
    .Name = "Form1",
    .ClassName = "TForm1",
    .Left = 265,
    .Top = 114,
    .BorderStyle = bsSingle,
    .BorderIcons = {biSystemMenu},
    .Caption = "pellimore v0.6a",
    .ClientHeight = 384,
    .ClientWidth = 512,
    .Color = 8404992,
    .Font = {.Charset = "DEFAULT_CHARSET", .Color = "clWindowText", .Height = -11, .Name = "MS Sans Serif", .Style = {}},
    .OldCreateOrder = false,
    .Position = poDesktopCenter,
    .Scaled = false,
    .Visible = true,
    .OnCreate = "FormCreate",
    .OnKeyDown = "FormKeyDown",
    .PixelsPerInch = 96,
    .TextHeight = 13,
    .Components = {
        TDXDrawDefinition{
            .Name = "DXDraw1",
            .Left = 104,
            .Top = 32,
            .Width = 321,
            .Height = 321,
            .AutoInitialize = true,
            .AutoSize = true,
            .Color = "clBtnFace",
            .Cursor = crDrag,
            .Display = {.Width = 320, .Height = 320, .BitCount = 16, .FixedSize = true, .FixedBitCount = false,
                        .FixedRatio = false},
            .Options = {doAllowReboot, doAllowPalette256, doSystemMemory, doFlip, doDirectX7Mode, doHardware,
                        doSelectDriver},
            .SurfaceHeight = 321,
            .SurfaceWidth = 321,
            .TabOrder = 0,
            .OnInitialize = "DXDraw1Initialize",
        },
        TDXImageListDefinition{
            .Name = "DXImageList1",
            .DXDraw = "DXDraw1",
            .Items = {
                {.Name = "hero", .Picture = hero_dib.Bytes(), .PatternHeight = 0, .PatternWidth = 0,
                 .SystemMemory = true, .Transparent = false, .TransparentColor = 0x000000},
                {.Name = "titel", .Picture = titel_dib.Bytes(), .PatternHeight = 0, .PatternWidth = 0,
                 .SystemMemory = true, .Transparent = true, .TransparentColor = 2763836},
                {.Name = "hero big", .Picture = hero_big_dib.Bytes(), .PatternHeight = 0, .PatternWidth = 0,
                 .SystemMemory = true, .Transparent = true, .TransparentColor = 0x000000},
                {.Name = "test bg", .Picture = test_bg_dib.Bytes(), .PatternHeight = 0, .PatternWidth = 0,
                 .SystemMemory = true, .Transparent = false, .TransparentColor = 2320664},
            },
            .Left = 128,
            .Top = 224,
        },
        TDXTimerDefinition{
            .Name = "DXTimer1",
            .ActiveOnly = true,
            .Enabled = true,
            .Interval = 23,
            .OnTimer = "DXTimer1Timer",
            .Left = 128,
            .Top = 184,
        },
        TDXWaveListDefinition{
            .Name = "DXWaveList1",
            .DXSound = "DXSound1",
            .Items = {
                {.Name = "sugar cube", .Looped = false, .MaxPlayingCount = 1, .Wave = sugar_cube_wav.Bytes()},
                {.Name = "red stone", .Looped = false, .MaxPlayingCount = 0, .Wave = red_stone_wav.Bytes()},
                {.Name = "yellow stone", .Looped = false, .MaxPlayingCount = 0, .Wave = yellow_stone_wav.Bytes()},
            },
            .Left = 128,
            .Top = 136,
        },
        TDXSoundDefinition{
            .Name = "DXSound1",
            .AutoInitialize = true,
            .Options = {},
            .Left = 128,
            .Top = 96,
        },
    },
};
