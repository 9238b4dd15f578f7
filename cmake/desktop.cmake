# The desktop install beside the program and its initial data files: icons drawn
# by the game itself from its bike figure, a desktop entry that starts the game
# in the user data folder, its AppStream metainfo, and the manual page.

# The icons: built and drawn at build time.
add_executable(moxyl_make_icon tools/make_icon.cpp)
target_compile_options(moxyl_make_icon PRIVATE ${MOXYL_WARNINGS})
target_link_libraries(moxyl_make_icon PRIVATE moxyl_icon moxyl_kit PkgConfig::PNG)
set(MOXYL_ICON_SIZES 16 24 32 48 64 128 256)
set(MOXYL_ICONS)
foreach(size IN LISTS MOXYL_ICON_SIZES)
  set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps)
  add_custom_command(OUTPUT ${folder}/moxyl.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND moxyl_make_icon ${size} ${folder}/moxyl.png
    DEPENDS moxyl_make_icon
    COMMENT "Drawing the ${size} x ${size} icon"
    VERBATIM)
  list(APPEND MOXYL_ICONS ${folder}/moxyl.png)
  install(FILES ${folder}/moxyl.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(moxyl_icons ALL DEPENDS ${MOXYL_ICONS})

# The manual pages, written by hand in man/; tests hold each to its program's --help.
install(FILES ${PROJECT_SOURCE_DIR}/man/moxyl.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET moxyl-board)
  install(FILES ${PROJECT_SOURCE_DIR}/man/moxyl-board.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The application's id, a reverse domain name as desktop entries and AppStream ask
# for: the desktop entry is <id>.desktop and the metainfo <id>.metainfo.xml.
set(MOXYL_APP_ID io.github.moxyl.Moxyl)

# The desktop entry names the installed program by its full path, under the prefix
# that `cmake --install` is given, so it is written when installing.
configure_file(cmake/desktop_entry.cmake.in ${CMAKE_BINARY_DIR}/desktop_entry.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/desktop_entry.cmake)

# The AppStream metainfo, which software centres list the game by.
configure_file(cmake/metainfo.xml.in ${CMAKE_BINARY_DIR}/${MOXYL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${MOXYL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(MOXYL_TESTS)
  # Installs into a scratch prefix and starts the program the way the desktop does.
  add_test(NAME Install.EveryFileAndTheDesktopEntryStartsTheInstalledGame
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_SOURCE_DIR} ${MOXYL_APP_ID})
  # man reads the page without a warning, and it names every option of --help.
  add_test(NAME Manual.ReadsCleanlyAndDescribesEveryOptionOfHelp
    COMMAND sh ${PROJECT_SOURCE_DIR}/man/check_manual.sh $<TARGET_FILE:moxyl> ${PROJECT_SOURCE_DIR}/man/moxyl.6)
endif()
