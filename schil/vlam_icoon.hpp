// The flame drawn for the tray item, carried in the program as PNG bytes.
#pragma once

#include <span>

namespace zindra::schil {

extern const unsigned char vlam_png[];
std::span<const unsigned char> vlam_icoon();

}  // namespace zindra::schil
