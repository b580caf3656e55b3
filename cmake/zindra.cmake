# How a library of the program shows its headers.
#
# Sources include headers by their path from the top of the tree
# ("kern/staat.hpp", "app/toestand/gedeeld.hpp"). Rather than one include
# root for everything, every library gets a folder of its own in the build
# tree that holds a link to its source folder only, and offers that folder
# to whoever links it. A source that includes a header of a library its
# target does not link fails to compile: the build states the layering.
function(zindra_koppen doel)
  set(wortel ${CMAKE_BINARY_DIR}/koppen/${doel})
  foreach(map IN LISTS ARGN)
    cmake_path(GET map PARENT_PATH ouder)
    file(MAKE_DIRECTORY ${wortel}/${ouder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${map} ${wortel}/${map} SYMBOLIC)
  endforeach()
  target_include_directories(${doel} PUBLIC ${wortel})
endfunction()

# One library of the application: zindra_<naam> from app/<naam>/, with the
# sources named in BRONNEN (explicit, so a new file is a visible change to the
# build) and the program's libraries it stands on in OP (public: their headers
# appear in ours).
function(zindra_app_deel naam)
  cmake_parse_arguments(PARSE_ARGV 1 D "" "" "BRONNEN;OP")
  set(doel zindra_${naam})
  list(TRANSFORM D_BRONNEN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${naam}/)
  add_library(${doel} STATIC ${D_BRONNEN})
  zindra_koppen(${doel} app/${naam})
  target_link_libraries(${doel} PUBLIC ${D_OP})
  target_compile_definitions(${doel} PUBLIC BOOST_ASIO_NO_DEPRECATED)
endfunction()

# Like zindra_koppen for a folder that also holds other libraries' folders:
# only the headers directly in `map` are shown.
function(zindra_koppen_bestanden doel map)
  set(wortel ${CMAKE_BINARY_DIR}/koppen/${doel})
  if(IS_SYMLINK ${wortel}/${map})
    file(REMOVE ${wortel}/${map})  # a build tree that showed the whole folder
  endif()
  file(MAKE_DIRECTORY ${wortel}/${map})
  file(GLOB koppen CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${map}/*.hpp)
  foreach(kop IN LISTS koppen)
    cmake_path(GET kop FILENAME naam)
    file(CREATE_LINK ${kop} ${wortel}/${map}/${naam} SYMBOLIC)
  endforeach()
  target_include_directories(${doel} PUBLIC ${wortel})
endfunction()
