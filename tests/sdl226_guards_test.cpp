// The guards in front of xkbcommon and libdecor: what the build read of SDL's dependencies holds for the SDL loaded
// now, versions compare part by part, and a call that is not SDL's reaches the library itself.
#include "linux/Sdl226Guards.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

namespace {

bool Older(TSdlVersion A, TSdlVersion B) { return A < B; }

}  // namespace

// The build's reading (readelf on the library it linked) and the process's (the loaded library's dynamic section)
// agree: an SDL swapped for one that loads these libraries with dlopen would show here as the guards' loss.
TEST(Sdl226Guards, TheBuildAndTheLoadedSdlAgreeWhetherTheGuardsReachIt) {
  if (PELLIMORE_SDL_NEEDS_XKBCOMMON < 0 || PELLIMORE_SDL_NEEDS_LIBDECOR < 0)
    GTEST_SKIP() << "the build could not read the SDL library's dependencies";
  EXPECT_EQ(SdlNeedsDirectly("libxkbcommon.so"), PELLIMORE_SDL_NEEDS_XKBCOMMON == 1);
  EXPECT_EQ(SdlNeedsDirectly("libdecor-0.so"), PELLIMORE_SDL_NEEDS_LIBDECOR == 1);
  // The reading itself: every SDL needs the C library, none a library that does not exist.
  EXPECT_TRUE(SdlNeedsDirectly("libc.so"));
  EXPECT_FALSE(SdlNeedsDirectly("libpellimore-none.so"));
}

// By major, then minor, then patch: SDL_VERSIONNUM's single number (major * 1000 + minor * 100 + patch) would put
// 2.30.1 after 3.0.0 and 2.10.0 before 2.9.9.
TEST(Sdl226Guards, VersionsCompareByPart) {
  struct TCase {
    TSdlVersion A, B;
    bool AOlder;
  };
  const TCase Cases[] = {
      {{2, 26, 5}, {2, 30, 1}, true},  {{2, 28, 5}, {2, 30, 1}, true}, {{2, 30, 0}, {2, 30, 1}, true},
      {{2, 30, 1}, {2, 30, 1}, false}, {{2, 30, 2}, {2, 30, 1}, false}, {{2, 32, 0}, {2, 30, 1}, false},
      {{2, 32, 56}, {3, 0, 0}, true},  {{2, 30, 1}, {3, 0, 0}, true},  {{3, 2, 0}, {3, 0, 0}, false},
      {{2, 9, 9}, {2, 10, 0}, true},   {{2, 10, 0}, {2, 9, 9}, false},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(Older(Case.A, Case.B), Case.AOlder)
        << Case.A.Major << "." << Case.A.Minor << "." << Case.A.Patch << " against " << Case.B.Major << "."
        << Case.B.Minor << "." << Case.B.Patch;
}

// The guards stand only in front of SDL's calls: a call of the game's own, or of any other library in the process,
// goes on to xkbcommon as it is, which does not take a null keymap.
TEST(Sdl226GuardsDeathTest, ACallThatIsNotSdlsReachesXkbcommonItself) {
  EXPECT_DEATH(xkb_keymap_key_for_each(nullptr, [](xkb_keymap*, xkb_keycode_t, void*) {}, nullptr), "");
}
