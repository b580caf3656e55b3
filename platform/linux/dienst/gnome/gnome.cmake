# GNOME Shell on Wayland (included by ../CMakeLists.txt): the back end over the
# extension the program ships, and the extension itself, put together here in
# the two forms GNOME Shell loads: `imports` for 43 and 44, ES modules for 45
# and later. The desktop service installs the form the running shell needs
# from the folder beside its own executable (as installed: lib/zindra/).
target_sources(zindra_platform_dienst PRIVATE gnome/gnome_uitbreiding.cpp gnome/gnome_vensters.cpp)
# Its headers speak GDBus.
target_link_libraries(zindra_platform_dienst PUBLIC PkgConfig::GIO)

# The same uuid as gnome_uitbreiding.hpp names.
set(ZINDRA_GNOME_UUID "zindra@zindra.nl")
# The extension's version in its metadata; a user's copy is replaced whenever
# its files differ from the shipped ones, whatever this says.
set(ZINDRA_GNOME_VERSIE 2)
set(ZINDRA_GNOME_UITBREIDING ${CMAKE_BINARY_DIR}/app/gnome-uitbreiding)

set(bron ${CMAKE_CURRENT_SOURCE_DIR}/gnome/extensie)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${bron}/vensterwacht.js ${bron}/extension.legacy.js ${bron}/extension.module.js ${bron}/metadata.json.in)
file(READ ${bron}/vensterwacht.js VENSTERWACHT)
foreach(vorm klassiek module)
  if(vorm STREQUAL klassiek)
    set(SHELLVERSIES "\"43\", \"44\"")
    file(READ ${bron}/extension.legacy.js js)
  else()
    set(SHELLVERSIES "\"45\", \"46\", \"47\", \"48\", \"49\"")
    file(READ ${bron}/extension.module.js js)
  endif()
  string(REPLACE "/* @VENSTERWACHT@ */" "${VENSTERWACHT}" js "${js}")
  set(doel ${ZINDRA_GNOME_UITBREIDING}/${vorm}/${ZINDRA_GNOME_UUID})
  file(CONFIGURE OUTPUT ${doel}/extension.js CONTENT "${js}" @ONLY)
  set(UUID ${ZINDRA_GNOME_UUID})
  set(VERSIE ${ZINDRA_GNOME_VERSIE})
  configure_file(${bron}/metadata.json.in ${doel}/metadata.json @ONLY)
endforeach()
