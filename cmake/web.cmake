# The browser build (emscripten, WebGL 2): what replaces the native build's tools/ and
# install rules. The page: index.html with windshot.js, windshot.wasm and windshot.data.

# The sounds and music: synthesised by the native build's tools/soundgen (it runs on the
# build machine), resampled for download size (tools/web/sounds.sh).
set(WINDSHOT_HOST_GENERATED "${PROJECT_SOURCE_DIR}/build/release/generated"
    CACHE PATH "The native build's generated/ folder")
set(WINDSHOT_WEB_SOUNDS ${CMAKE_BINARY_DIR}/generated)
add_custom_target(sounds
  COMMAND ${PROJECT_SOURCE_DIR}/tools/web/sounds.sh ${WINDSHOT_HOST_GENERATED} ${WINDSHOT_WEB_SOUNDS}
  COMMENT "Resampling the generated sounds for the page"
  VERBATIM)

# The built-in textures are not packed: raw RGBA would add megabytes to the download, and
# the engine makes them itself when the baked files are missing.
add_custom_target(textures)
# The interface art, the gallery's textures and the display face are made by the native build
# (rsvg-convert and tools/gallerygen run on the build machine) and packed from its generated/.
add_custom_target(ui_art)
foreach(made ui textures/gallery fonts)
  if(NOT EXISTS ${WINDSHOT_HOST_GENERATED}/${made})
    message(FATAL_ERROR "web: ${WINDSHOT_HOST_GENERATED}/${made} is missing; build the native game first")
  endif()
endforeach()

set(WINDSHOT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# The display face of the interface and the HUD.
set(WINDSHOT_DISPLAY_FONT /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf)
# The page is web/index.html, copied beside windshot.js (emscripten's own HTML output
# step fails in the Debian release).
set_target_properties(windshot PROPERTIES SUFFIX ".js")
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/index.html
          $<TARGET_FILE_DIR:windshot>/index.html
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/dist/linux/windshot.svg
          $<TARGET_FILE_DIR:windshot>/icon.svg
  VERBATIM)
target_link_options(windshot PRIVATE
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFETCH=1 -lidbfs.js -lopenal
  "-sEXPORTED_FUNCTIONS=_main,_windshot_automation,_windshot_save"
  "-sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,callMain"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
  # Everything the game reads, in one data file the page downloads with a progress bar.
  # (SHELL: keeps each repeated option with its value.)
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${WINDSHOT_WEB_SOUNDS}/sounds@/assets/sounds"
  "SHELL:--preload-file ${WINDSHOT_WEB_SOUNDS}/music@/assets/music"
  "SHELL:--preload-file ${WINDSHOT_HOST_GENERATED}/ui@/assets/ui"
  "SHELL:--preload-file ${WINDSHOT_HOST_GENERATED}/textures/gallery@/assets/textures/gallery"
  "SHELL:--preload-file ${WINDSHOT_HOST_GENERATED}/fonts@/assets/fonts"
  "SHELL:--preload-file ${WINDSHOT_FONT}@${WINDSHOT_FONT}"
  "SHELL:--preload-file ${WINDSHOT_DISPLAY_FONT}@${WINDSHOT_DISPLAY_FONT}")
file(GLOB_RECURSE WINDSHOT_WEB_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*
     ${PROJECT_SOURCE_DIR}/web/*)
set_property(TARGET windshot APPEND PROPERTY LINK_DEPENDS ${WINDSHOT_WEB_INPUTS})

# The page's icon as PNG (home screens), when rsvg-convert is there.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/app/icon.png
    COMMAND ${RSVG_CONVERT} -w 192 -h 192 ${PROJECT_SOURCE_DIR}/dist/linux/windshot.svg
            -o ${CMAKE_BINARY_DIR}/app/icon.png
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/linux/windshot.svg
    VERBATIM)
  add_custom_target(web_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/app/icon.png)
endif()

# The web requests' own check in the browser (tools/web/test.mjs loads fetch_check.html).
add_executable(fetch_check ${PROJECT_SOURCE_DIR}/tests/web/fetch_check.cpp)
target_link_libraries(fetch_check PRIVATE engine)
set_target_properties(fetch_check PROPERTIES SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
target_link_options(fetch_check PRIVATE -sFETCH=1 -sALLOW_MEMORY_GROWTH=1)
add_custom_target(fetch_check_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/tests/web/fetch_check.html
          ${CMAKE_BINARY_DIR}/app/fetch_check.html
  VERBATIM)
