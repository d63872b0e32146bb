// The chooser of the presentation paths: the path asked for where it can be had, else the one that suits the window.
#include "Forms.h"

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

}  // namespace
