# Installing the game and packing it as a Debian package (`cmake --build build/release
# --target package`, or tools/package.sh). Layout of a Debian game: the program in
# /usr/games, its data in /usr/share/games/windshot (the runner looks there, relative to the
# executable, so an unpacked copy anywhere works too), the menu entry and icon under
# /usr/share.
set(WINDSHOT_DATA_DESTINATION share/games/windshot)

install(TARGETS windshot RUNTIME DESTINATION games)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${WINDSHOT_DATA_DESTINATION})
# The synthesised sounds and music join the hand-written assets in one folder.
install(DIRECTORY ${CMAKE_BINARY_DIR}/generated/ DESTINATION ${WINDSHOT_DATA_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/windshot.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/windshot.svg
        DESTINATION share/icons/hicolor/scalable/apps)
# Menus that do not read SVG get a PNG drawn from the same file.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(WINDSHOT_ICON_PNG ${CMAKE_BINARY_DIR}/dist/windshot.png)
  add_custom_command(
    OUTPUT ${WINDSHOT_ICON_PNG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    COMMAND ${RSVG_CONVERT} -w 256 -h 256 ${PROJECT_SOURCE_DIR}/dist/linux/windshot.svg
            -o ${WINDSHOT_ICON_PNG}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/linux/windshot.svg
    VERBATIM)
  add_custom_target(windshot_icon ALL DEPENDS ${WINDSHOT_ICON_PNG})
  install(FILES ${WINDSHOT_ICON_PNG} DESTINATION share/icons/hicolor/256x256/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME windshot)
set(CPACK_PACKAGE_VENDOR "Windshot")
set(CPACK_PACKAGE_CONTACT "Windshot developers <windshot@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D archery game")
set(CPACK_PACKAGE_DESCRIPTION
    "Aim, hold to draw and release: the arrow flies in slow motion under each level's gravity\n\
and wind and sticks where it hits. Seventy levels, three arrows each, up to three stars.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries linked directly come from dpkg-shlibdeps; these are opened at run time (GL
# through libepoxy) or read as files (the text font).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgles2, libgl1-mesa-dri | libgl1, fonts-dejavu-core")
# gzip packs and unpacks in a moment; the WAV files barely shrink under xz anyway.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
