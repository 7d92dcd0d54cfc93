# Interface art: the SVGs under assets/ui/svg/ are filled in with the palette and corner radius
# of assets/ui/theme.txt (@NAME@) and rasterised with rsvg-convert (librsvg2-bin) into
# ${WINDSHOT_GENERATED_DIR}/ui/<name>.png at build time. The display font is copied from
# Debian's fonts-league-spartan into ${WINDSHOT_GENERATED_DIR}/fonts/.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: run tools/setup.sh (Debian package librsvg2-bin)")
endif()
set(UIART_SOURCE ${PROJECT_SOURCE_DIR}/assets/ui)
set(UIART_FILLED ${CMAKE_BINARY_DIR}/uiart)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${UIART_SOURCE}/theme.txt)
file(STRINGS ${UIART_SOURCE}/theme.txt UIART_THEME REGEX "^[A-Z_]+=")
foreach(line ${UIART_THEME})
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" _ "${line}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
math(EXPR FOCUS_RADIUS "${RADIUS} + 10")

set(UIART_OUTPUTS)
# ui_art(NAME SVG [VAR VALUE ...]): one picture from one SVG, with extra variables.
function(ui_art name svg)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args var value)
    set(${var} "${value}")
  endwhile()
  configure_file(${UIART_SOURCE}/svg/${svg} ${UIART_FILLED}/${name}.svg @ONLY)
  set(png ${WINDSHOT_GENERATED_DIR}/ui/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDSHOT_GENERATED_DIR}/ui
    COMMAND ${RSVG_CONVERT} -o ${png} ${UIART_FILLED}/${name}.svg
    DEPENDS ${UIART_FILLED}/${name}.svg
    VERBATIM)
  set(UIART_OUTPUTS ${UIART_OUTPUTS} ${png} PARENT_SCOPE)
endfunction()

foreach(colour ORANGE BLUE GREEN RED)
  string(TOLOWER ${colour} lower)
  ui_art(button_${lower} button.svg.in BODY ${${colour}} LIP ${${colour}_DARK})
  ui_art(button_round_${lower} button_round.svg.in BODY ${${colour}} LIP ${${colour}_DARK})
endforeach()
ui_art(toggle_on toggle.svg.in BODY ${GREEN} LIP ${GREEN_DARK} KNOB 133)
ui_art(toggle_off toggle.svg.in BODY ${OFF} LIP ${OFF_DARK} KNOB 47)
file(GLOB UIART_PLAIN RELATIVE ${UIART_SOURCE}/svg CONFIGURE_DEPENDS ${UIART_SOURCE}/svg/*.svg)
foreach(svg ${UIART_PLAIN})
  get_filename_component(name ${svg} NAME_WE)
  ui_art(${name} ${svg})
endforeach()

set(UIART_FONT /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf)
if(NOT EXISTS ${UIART_FONT})
  message(FATAL_ERROR "${UIART_FONT} not found: run tools/setup.sh (Debian package fonts-league-spartan)")
endif()
configure_file(${UIART_FONT} ${WINDSHOT_GENERATED_DIR}/fonts/LeagueSpartan-Bold.otf COPYONLY)

add_custom_target(ui_art ALL DEPENDS ${UIART_OUTPUTS})
