# The tests reach into GTK, WebKit and the notification library themselves.
target_link_libraries(${doel} PRIVATE zindra_schil zindra_app zindra_proefsteun PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::BUREAUBLAD)
add_dependencies(${doel} zindra)
target_compile_definitions(${doel} PRIVATE ZINDRA_EXE="$<TARGET_FILE:zindra>"
                           ZINDRA_ARTEFACTEN="${CMAKE_SOURCE_DIR}/build/artifacts/schil")
# The second-start test looks for the program's windows on the display itself; the
# shortcut test presses keys through XTEST and reads the window manager's check
# window over xcb, whose errors come back as replies.
pkg_check_modules(X11_PROEF REQUIRED IMPORTED_TARGET xtst x11 xcb)
target_link_libraries(${doel} PRIVATE PkgConfig::X11_PROEF)
