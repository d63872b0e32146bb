# CMake toolchain for 64-bit Windows with Debian's MinGW-w64 compilers, the posix-threads ones (std::thread, mutexes).
#
# Libraries built for Windows outside the compiler's own root (build/windows-deps/*/prefix) are named in
# PELLIMORE_WINDOWS_PREFIXES, a list; packages, headers and libraries are looked for there and in the MinGW root
# alone, never among the build machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLIMORE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLIMORE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLIMORE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLIMORE_MINGW_TRIPLET}-windres)

# The try_compile projects of a configuration read this file again; they need the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLIMORE_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${PELLIMORE_MINGW_TRIPLET} ${PELLIMORE_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the .pc files of the Windows libraries alone: the build machine's own would hand Linux headers and
# libraries to the cross build.
set(PELLIMORE_PKG_CONFIG_LIBDIR /usr/${PELLIMORE_MINGW_TRIPLET}/lib/pkgconfig)
foreach(prefix IN LISTS PELLIMORE_WINDOWS_PREFIXES)
  string(APPEND PELLIMORE_PKG_CONFIG_LIBDIR ":${prefix}/lib/pkgconfig")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${PELLIMORE_PKG_CONFIG_LIBDIR}")

# The same bytes from the same sources: ld stamps every executable and DLL with the time it was linked unless told not
# to (or given SOURCE_DATE_EPOCH, as the libraries' builds are: their Debian changelog's time).
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
endforeach()
