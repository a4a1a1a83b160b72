# cmake --install BUILD [--prefix P] (and DESTDIR) lays the game out as Linux programs are:
#   bin/tesselon, bin/tesselon.map              the program and the symbol map its crash reports read
#                                               (BINDIR)
#   share/tesselon/                             the game's data (DATADIR/tesselon), the fonts' and
#                                               SoundFont's licences among it (data/licences,
#                                               music/licences)
#   share/applications/ID.desktop               the menu entry
#   share/icons/hicolor/NxN/apps/ID.png         its icon, drawn from the game's own art at each size
#   share/metainfo/ID.metainfo.xml              the description software centres show
# The folders follow CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR (Debian puts games in games/
# and share/games/); the menu entry, icons and metainfo go below CMAKE_INSTALL_DATAROOTDIR, where
# menus and software centres look. The installed program finds its data by the way from its own
# folder to DATADIR/tesselon, computed here, and writes only into the player's folders.
include(GNUInstallDirs)

file(RELATIVE_PATH installed_data ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tesselon)
target_compile_definitions(tesselon_game PRIVATE TESSELON_INSTALLED_DATA="${installed_data}")

set(TESSELON_APP_ID "org.tesselon.Tesselon" CACHE STRING
    "The game's id in menus and software centres: the names of its desktop entry, icon and metainfo")

# The icon: the art of the game's own icon (tesselon.png in the art manifest) drawn again at each
# size the menus ask for, one build step a size.
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_root ${CMAKE_BINARY_DIR}/icons)
file(STRINGS ${PROJECT_SOURCE_DIR}/assets/art/art.manifest manifest_lines)
set(icon_draws "")
set(in_icon FALSE)
foreach(line IN LISTS manifest_lines)
  if(line MATCHES "^[ \t]*image[ \t]+tesselon\\.png[ \t]")
    set(in_icon TRUE)
  elseif(line MATCHES "^[ \t]*(image|group)[ \t]")
    set(in_icon FALSE)
  elseif(in_icon AND line MATCHES "^[ \t]*draw[ \t]")
    string(APPEND icon_draws "${line}\n")
  endif()
endforeach()
if(icon_draws STREQUAL "")
  message(FATAL_ERROR "assets/art/art.manifest draws no tesselon.png: the menu icon is drawn from it")
endif()
set(icon_files "")
foreach(size IN LISTS icon_sizes)
  set(icon_path hicolor/${size}x${size}/apps/${TESSELON_APP_ID}.png)
  set(icon_stanza ${icon_root}/stanzas/icon-${size}.art)
  file(CONFIGURE OUTPUT ${icon_stanza} CONTENT "image ${icon_path} ${size}x${size}\n${icon_draws}")
  add_custom_command(OUTPUT ${icon_root}/${icon_path}
    COMMAND tesselon-artmaker render --root ${PROJECT_SOURCE_DIR}/assets/art --out ${icon_root}
            --depfile ${icon_root}/stanzas/icon-${size}.d ${icon_stanza}
    DEPENDS tesselon-artmaker ${icon_stanza}
    DEPFILE ${icon_root}/stanzas/icon-${size}.d
    COMMENT "Menu icon ${size}x${size}"
    VERBATIM)
  list(APPEND icon_files ${icon_root}/${icon_path})
endforeach()
add_custom_target(menu_icons DEPENDS ${icon_files})
# Made with the game's data, so that a build of the program and its data can be installed.
add_dependencies(gamedata menu_icons)

configure_file(${PROJECT_SOURCE_DIR}/data/desktop/tesselon.desktop.in ${CMAKE_BINARY_DIR}/desktop/${TESSELON_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/tesselon.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${TESSELON_APP_ID}.metainfo.xml @ONLY)

install(TARGETS tesselon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES $<TARGET_FILE:tesselon>.map DESTINATION ${CMAKE_INSTALL_BINDIR})
# The data folder as the build made it, without what a game run from the build wrote into it (the
# player's files and caches); the score file is the committed one, not one a run has added to.
install(DIRECTORY ${TESSELON_GAMEDATA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tesselon
  PATTERN registry.txt EXCLUDE
  PATTERN users EXCLUDE
  PATTERN Players EXCLUDE
  PATTERN temp EXCLUDE
  PATTERN ads EXCLUDE
  PATTERN adlist.txt EXCLUDE
  PATTERN _dump EXCLUDE
  PATTERN cached_*.wav EXCLUDE
  PATTERN *.dmo EXCLUDE
  PATTERN crash.txt EXCLUDE
  PATTERN crash-fields.txt EXCLUDE
  PATTERN *.damaged* EXCLUDE
  PATTERN maxedscores.txt.earlier* EXCLUDE
  PATTERN *.lock EXCLUDE
  PATTERN *.tmp EXCLUDE
  PATTERN .tesselon-write-probe* EXCLUDE
  PATTERN writeprobe.txt EXCLUDE
  REGEX "/levels/maxedscores\\.txt$" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/data/levels/maxedscores.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/tesselon/levels)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${TESSELON_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${TESSELON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size IN LISTS icon_sizes)
  install(FILES ${icon_root}/hicolor/${size}x${size}/apps/${TESSELON_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
