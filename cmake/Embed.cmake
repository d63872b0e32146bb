# Turns binary files into byte arrays compiled into the program, so that the game reads no files at run time.
#
# pellimore_embed(TARGET <lib> HEADER <header> FILES <file>...) makes one source per file that defines
#   extern const TEmbeddedFile <stem>_<ext>;   (e.g. hero_big.dib -> hero_big_dib)
# as declared in the header (src/assets/Embedded.h for the game's, src/platform/FallbackFont.h for the platform's).
set(PELLIMORE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

function(pellimore_embed)
  cmake_parse_arguments(E "" "TARGET;HEADER" "FILES" ${ARGN})
  set(sources)
  foreach(file IN LISTS E_FILES)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} symbol)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol} -DHEADER=${E_HEADER} -P ${PELLIMORE_EMBED_SCRIPT}
      DEPENDS ${file} ${PELLIMORE_EMBED_SCRIPT}
      COMMENT "Embedding ${name}"
      VERBATIM)
    list(APPEND sources ${out})
  endforeach()
  target_sources(${E_TARGET} PRIVATE ${sources})
endfunction()
