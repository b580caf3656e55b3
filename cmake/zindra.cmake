# How a library of the program shows its headers, and the layering that the
# link lists make of them.
#
# Sources include headers by their path from the top of the tree
# ("kern/staat.hpp", "app/toestand/gedeeld.hpp"). Rather than one include
# root for everything, every library gets a folder of its own in the build
# tree that holds a link to its source folder only, and offers that folder
# to whoever links it. A source that includes a header of a library its
# target does not link fails to compile: the build states the layering.
function(zindra_koppen doel)
  set(wortel ${CMAKE_BINARY_DIR}/koppen/${doel})
  zindra_laag(${doel} ${ARGN})
  foreach(map IN LISTS ARGN)
    cmake_path(GET map PARENT_PATH ouder)
    if(IS_SYMLINK ${wortel}/${ouder})
      file(REMOVE ${wortel}/${ouder})  # a build tree that showed the folder above whole
    endif()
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
  zindra_laag(${doel} ${map})
  set_property(GLOBAL APPEND PROPERTY ZINDRA_PLATTE_MAPPEN ${map})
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

# The layering as the build states it, for the check on every include
# (tests/lagen.cmake): each library of the program records its folders, and at
# the end of the configuration what each links is written out, so the order of
# the libraries is written once, in their link lists.
function(zindra_laag doel)
  set_property(GLOBAL APPEND PROPERTY ZINDRA_BIBLIOTHEKEN ${doel})
  set_property(TARGET ${doel} APPEND PROPERTY ZINDRA_MAPPEN ${ARGN})
endfunction()

function(_zindra_is_platform doel uit)
  get_target_property(mappen ${doel} ZINDRA_MAPPEN)
  set(${uit} FALSE PARENT_SCOPE)
  foreach(map IN LISTS mappen)
    if(map MATCHES "^platform(/|$)")
      set(${uit} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The libraries whose headers `doel` may include: those it links, and what
# they pass on (their public links), but the platform's layers only to a
# library that links them itself, or to another layer of the platform. A
# library of the application that happens to reach the platform through one
# below it does not get to use it.
function(_zindra_ziet doel uit)
  get_property(alle GLOBAL PROPERTY ZINDRA_BIBLIOTHEKEN)
  get_target_property(direct ${doel} LINK_LIBRARIES)
  set(gezien "")
  foreach(d IN LISTS direct)
    if(d IN_LIST alle AND NOT d IN_LIST gezien)
      list(APPEND gezien ${d})
    endif()
  endforeach()
  set(rij ${gezien})
  while(rij)
    list(POP_FRONT rij n)
    _zindra_is_platform(${n} n_platform)
    get_target_property(verder ${n} INTERFACE_LINK_LIBRARIES)
    foreach(d IN LISTS verder)
      if(NOT d IN_LIST alle OR d IN_LIST gezien)
        continue()  # not the program's, or a private link ($<LINK_ONLY:...>)
      endif()
      _zindra_is_platform(${d} d_platform)
      if(d_platform AND NOT n_platform)
        continue()
      endif()
      list(APPEND gezien ${d})
      list(APPEND rij ${d})
    endforeach()
  endwhile()
  set(${uit} ${gezien} PARENT_SCOPE)
endfunction()

function(_zindra_schrijf_lagen)
  get_property(alle GLOBAL PROPERTY ZINDRA_BIBLIOTHEKEN)
  get_property(plat GLOBAL PROPERTY ZINDRA_PLATTE_MAPPEN)
  list(REMOVE_DUPLICATES alle)
  set(mappen "")
  foreach(doel IN LISTS alle)
    get_target_property(eigen ${doel} ZINDRA_MAPPEN)
    _zindra_ziet(${doel} onder)
    set(mag "")
    foreach(o IN LISTS onder)
      get_target_property(m ${o} ZINDRA_MAPPEN)
      list(APPEND mag ${m})
    endforeach()
    foreach(map IN LISTS eigen)
      list(APPEND mappen ${map})
      list(APPEND mag_${map} ${mag})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES mappen)
  set(tekst "# Written by the configuration (cmake/zindra.cmake) from the libraries' link lists.\n")
  string(APPEND tekst "set(mappen \"${mappen}\")\nset(platte_mappen \"${plat}\")\n")
  foreach(map IN LISTS mappen)
    set(mag ${mag_${map}})
    if(mag)
      list(REMOVE_DUPLICATES mag)
      list(REMOVE_ITEM mag ${map})
      list(SORT mag)
    endif()
    string(APPEND tekst "set(\"mag_${map}\" \"${mag}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lagen.cmake CONTENT "${tekst}" @ONLY)
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zindra_schrijf_lagen)

# Precompiled headers for the test programs, whose sources are compiled a few
# at a time (tests/CMakeLists.txt): parsing GoogleTest, Asio and Beast is then
# most of a compiler run, so each set below is compiled once, by a holder
# library with the flags of the targets that use it, and reused by them. The
# program's own libraries take none: their time goes into generating code
# (Asio's coroutines above all), and loading a header of this size costs a
# source that needs little of it more than it saves. Only outside libraries'
# headers go in, never the program's own: what a target may include
# (zindra_koppen, tests/lagen.cmake) stays as it was. A source still includes
# every header it uses; a build with -DZINDRA_VOORKOPPEN=OFF shows one that
# forgets.
option(ZINDRA_VOORKOPPEN "Precompile the large libraries' headers" ON)

set(zindra_voorkoppen_std
  <algorithm> <atomic> <chrono> <cstdint> <expected> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <string> <string_view> <thread> <vector>)
set(zindra_voorkoppen_net
  <boost/asio/any_io_executor.hpp> <boost/asio/as_tuple.hpp> <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp>
  <boost/asio/detached.hpp> <boost/asio/experimental/awaitable_operators.hpp>
  <boost/asio/experimental/concurrent_channel.hpp> <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp>
  <boost/asio/post.hpp> <boost/asio/redirect_error.hpp> <boost/asio/steady_timer.hpp> <boost/asio/strand.hpp>
  <boost/asio/this_coro.hpp> <boost/asio/thread_pool.hpp> <boost/asio/use_awaitable.hpp>
  <boost/beast/core.hpp> <boost/beast/http.hpp>)
set(zindra_voorkoppen_proef <gtest/gtest.h>)

# A holder of precompiled headers: naam, then KOPPEN (the headers), OPTIES and
# DEFINITIES (the compile options and definitions of its users beyond the
# common ones) and OP (the libraries whose include folders the headers need).
# The users' definitions must match the holder's where the headers look at
# them (BOOST_ASIO_*), and so must their optimisation level:
# GCC refuses a header compiled otherwise and parses the text instead, so a
# mismatch costs time, never correctness.
function(zindra_voorkop_houder naam)
  cmake_parse_arguments(PARSE_ARGV 1 V "" "" "KOPPEN;OPTIES;DEFINITIES;OP")
  if(NOT ZINDRA_VOORKOPPEN)
    return()
  endif()
  set(leeg ${CMAKE_CURRENT_BINARY_DIR}/${naam}.cpp)
  file(CONFIGURE OUTPUT ${leeg} CONTENT "// Holds precompiled headers only.\n")
  add_library(${naam} OBJECT ${leeg})
  target_precompile_headers(${naam} PRIVATE ${V_KOPPEN})
  target_compile_options(${naam} PRIVATE ${V_OPTIES})
  target_compile_definitions(${naam} PRIVATE ${V_DEFINITIES})
  target_link_libraries(${naam} PRIVATE ${V_OP})
endfunction()

function(zindra_voorkop doel houder)
  if(ZINDRA_VOORKOPPEN)
    target_precompile_headers(${doel} REUSE_FROM ${houder})
  endif()
endfunction()
