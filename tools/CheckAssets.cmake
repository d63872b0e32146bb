# Runs make_assets into a scratch folder and checks that its output equals the committed assets.
# The title lettering comes from the installed font, so titel.dib is compared only where that
# font is the one the committed title was made with (its hash in title_font.sha256).
#   cmake -DTOOL=<make_assets> -DASSETS=<src/assets> -DSCRATCH=<dir> -P CheckAssets.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${TOOL} ${SCRATCH} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_assets failed (${rc})")
endif()

set(files hero.dib hero_big.dib test_bg.dib MAINICON.ico pellimore-32.png pellimore-48.png
          sugar_cube.wav red_stone.wav yellow_stone.wav)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/title_font.sha256 recorded LIMIT_COUNT 1)
string(REGEX MATCH "^[0-9a-f]+" recorded_hash "${recorded}")
string(REGEX REPLACE "^[0-9a-f]+ +" "" font "${recorded}")
if(EXISTS ${font})
  file(SHA256 ${font} hash)
endif()
if(hash STREQUAL recorded_hash)
  list(APPEND files titel.dib)
else()
  message(STATUS "title font differs from ${font}: titel.dib not compared")
endif()

set(differ)
foreach(f IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ASSETS}/${f} ${SCRATCH}/${f} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differ ${f})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "make_assets now makes other bytes than committed for: ${differ}")
endif()
message(STATUS "committed assets match: ${files}")
