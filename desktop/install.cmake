# Installing Marblo: the game and the leaderboard server in bin, the data in
# share/marblo (the game looks there beside its own folder, so any prefix
# works), a desktop entry, icons in the hicolor theme, AppStream metadata and
# a man page; and a Debian package of exactly these files (cpack -G DEB).
include(GNUInstallDirs)

set(MARBLO_APP_ID com.q7games.Marblo)
set(MARBLO_PACKAGE_MAINTAINER "Q7 Games <marblo@q7games.invalid>" CACHE STRING
    "Maintainer named in the Debian package")

install(TARGETS marblo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data DESTINATION ${CMAKE_INSTALL_DATADIR}/marblo)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MARBLO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${MARBLO_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/desktop/${MARBLO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${MARBLO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${CMAKE_CURRENT_LIST_DIR}/marblo.6 ${CMAKE_BINARY_DIR}/desktop/marblo.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/marblo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Who made what and under which licence, where Debian's tools look for it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marblo)

# The icon theme takes the art tool's icons under the application's id.
foreach(size ${MARBLO_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/data/icons/marblo_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${MARBLO_APP_ID}.png)
endforeach()

# The server is defined elsewhere and may come after this file: look for it
# once the whole project has been read.
function(marblo_install_leaderboard_server)
  if(TARGET marblo-leaderboard)
    install(TARGETS marblo-leaderboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
cmake_language(DEFER CALL marblo_install_leaderboard_server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marblo)
set(CPACK_PACKAGE_VENDOR "Q7 Games")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: collect the balls of your colour, dodge the rest")
set(CPACK_PACKAGE_DESCRIPTION
    "Marblo is a fast single-player arcade game. You steer a coloured ball with the mouse, the keys or a game "
    "controller, collect the balls of your own colour, dodge the rest, build combos and chase high scores on "
    "an online leaderboard. The package also holds the leaderboard server.")
set(CPACK_PACKAGE_CONTACT "${MARBLO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries come from the binaries themselves; curl reaches the
# leaderboard and ffmpeg is needed only to capture demos into videos.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "curl")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
include(CPack)
