# Writes the lock page's document and font into a C++ source as byte tables:
#   cmake -DDOCUMENT=... -DLETTERTYPE=... -DUIT=... -P slotpagina_inbedden.cmake
function(als_tabel bestand naam uitvoer)
  file(READ ${bestand} hex HEX)
  string(LENGTH "${hex}" lengte)
  math(EXPR bytes "${lengte} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" hex "${hex}")
  set(${uitvoer} "alignas(8) constexpr unsigned char ${naam}[${bytes} + 1] = {\n${hex}0};\nconstexpr std::size_t ${naam}_grootte = ${bytes};\n" PARENT_SCOPE)
endfunction()

als_tabel(${DOCUMENT} document doc)
als_tabel(${LETTERTYPE} lettertype font)
file(WRITE ${UIT}.nieuw "// Generated from lock-page/ by app/slotpagina_inbedden.cmake; do not edit.
#include \"app/slot/slotpagina_bestanden.hpp\"

namespace zindra::app::slot {
namespace {
${doc}
${font}
}  // namespace

std::string_view slotpagina_document() { return {reinterpret_cast<const char*>(document), document_grootte}; }
std::string_view nunito_lettertype() { return {reinterpret_cast<const char*>(lettertype), lettertype_grootte}; }

}  // namespace zindra::app::slot
")
file(COPY_FILE ${UIT}.nieuw ${UIT} ONLY_IF_DIFFERENT)
file(REMOVE ${UIT}.nieuw)
