// The chooser of the presentation paths: the path asked for where it can be had, else the one that suits the window.
#include "Forms.h"
#include "Presentation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class TBareForm : public TForm {
public:
  using TForm::TForm;
};

TEST(Presentation, TheAskedPathIsTakenAndTheInvisibleDriversOtherwiseGetTheWindowSurface) {
  const struct {
    const char* Asked;  // PELLIMORE_PRESENTATION, or nullptr for none
    const char* Path;
  } Cases[] = {{nullptr, "surface"}, {"surface", "surface"}, {"renderer", "renderer"}, {"", "surface"},
               {"opengl", "surface"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Asked ? C.Asked : "(none)");
    if (C.Asked)
      setenv("PELLIMORE_PRESENTATION", C.Asked, 1);
    else
      unsetenv("PELLIMORE_PRESENTATION");
    TApplication App;
    App.Initialize();
    TBareForm* Form = nullptr;
    App.CreateForm(Form);
    Form->SetClientWidth(32);
    Form->SetClientHeight(32);
    EXPECT_STREQ(Form->Presentation(), "") << "a path before the window is shown";
    Form->Show();
    EXPECT_STREQ(Form->Presentation(), C.Path);
  }
  unsetenv("PELLIMORE_PRESENTATION");
}

// Where none is asked for, a renderer SDL made is kept only where it draws on a GPU.
TEST(Presentation, TheRendererIsKeptOnAGpuAndGivenUpOnASoftwareRasteriser) {
  const struct {
    const char* Name;      // the renderer's, as SDL names it
    Uint32 Flags;          // SDL_RENDERER_SOFTWARE or SDL_RENDERER_ACCELERATED
    const char* Rasteriser;  // GL_RENDERER, or nullptr
    bool Kept;
  } Cases[] = {
      {"software", SDL_RENDERER_SOFTWARE, nullptr, false},
      {"opengl", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {"opengl", SDL_RENDERER_ACCELERATED, "softpipe", false},
      {"opengles2", SDL_RENDERER_ACCELERATED, "llvmpipe (LLVM 15.0.6, 128 bits)", false},
      {"opengl", SDL_RENDERER_ACCELERATED, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
      {"opengl", SDL_RENDERER_ACCELERATED, "NVIDIA GeForce GTX 1060/PCIe/SSE2", true},
      {"opengles2", SDL_RENDERER_ACCELERATED, "AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", true},
      // GL that does not say what it runs on is taken for the software it most often is.
      {"opengl", SDL_RENDERER_ACCELERATED, nullptr, false},
      {"opengl", SDL_RENDERER_SOFTWARE, "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"direct3d11", SDL_RENDERER_ACCELERATED, nullptr, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " " + (C.Rasteriser ? C.Rasteriser : "(no name)"));
    SDL_RendererInfo Info{};
    Info.name = C.Name;
    Info.flags = C.Flags;
    EXPECT_EQ(RendersOnGpu(Info, C.Rasteriser), C.Kept);
  }
}

// The same choice of a real renderer: SDL's own software renderer, which the invisible drivers offer, is given back
// and the window's surface takes the frames.
TEST(Presentation, SDLsSoftwareRendererIsGivenBackForTheWindowSurface) {
  TApplication App;
  App.Initialize();
  SDL_Window* Window = SDL_CreateWindow("renderer", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Window, nullptr) << SDL_GetError();
  SDL_Renderer* Renderer = SDL_CreateRenderer(Window, -1, 0);
  ASSERT_NE(Renderer, nullptr) << SDL_GetError();
  EXPECT_EQ(ChooseForRenderer(Window, Renderer), nullptr);
  EXPECT_EQ(SDL_GetRenderer(Window), nullptr) << "the renderer was not given back";
  EXPECT_NE(SDL_GetWindowSurface(Window), nullptr) << SDL_GetError();
  SDL_DestroyWindow(Window);
}

}  // namespace
