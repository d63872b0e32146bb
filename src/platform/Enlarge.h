// The pixel loops of presentation on plain surfaces, no window: whole-factor enlargement with its bars, the colour
// around a picture, and the 16-bit picture copied into the 32-bit frame.
#pragma once

#include <cstdint>

struct SDL_Rect;
struct SDL_Surface;

// The largest whole factor (at least 1) by which Width x Height fits a target of TargetWidth x TargetHeight, and where
// the picture so enlarged lies, centred.
SDL_Rect WholeFactorFit(int Width, int Height, int TargetWidth, int TargetHeight, int& Factor);

// Fills with Value what a picture at Covered leaves of Target, and nothing under Covered: filling all of it each frame
// costs as much as the picture.
void FillAround(SDL_Surface* Target, const SDL_Rect& Covered, std::uint32_t Value);

// Copies an RGB565 picture to At on an RGB888 target with the channel values that SDL_GetRGB reads from it. False,
// and nothing copied, for any other pair of formats.
bool CopyRgb565(SDL_Surface* Picture, SDL_Surface* Target, const SDL_Rect& At);

// Enlarges the part Part of Frame into Target by the largest whole factor by which all of Frame fits, centred,
// each pixel a square; with Whole, the bars around it are drawn black first and all of Frame is copied. Nothing else
// of Target is written. Shown is set to the part of Target that changed. False if nothing could be copied.
bool EnlargeFrame(SDL_Surface* Frame, const SDL_Rect& Part, SDL_Surface* Target, bool Whole, SDL_Rect& Shown);
