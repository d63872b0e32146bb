# What `cmake --install` puts on a desktop: the game, its menu entry, its icons, its AppStream data, its manual
# page and the player's readme, in the GNU directory layout.
# Debian keeps its games in /usr/games: its package sets this to "games".
set(PELLIMORE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game is installed, under the prefix")
if(TARGET pellimore)
  install(TARGETS pellimore RUNTIME DESTINATION ${PELLIMORE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/pellimore.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.pellimore.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(SIZE 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/src/assets/pellimore-${SIZE}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${SIZE}x${SIZE}/apps RENAME pellimore.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/pellimore.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.TXT ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
