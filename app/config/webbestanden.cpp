#include "app/config/webbestanden.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace zindra::app::config {

std::optional<IngebouwdBestand> zoek_in(std::span<const Webbestand> tabel, std::string_view pad) {
    const auto it = std::ranges::lower_bound(tabel, pad, {}, &Webbestand::pad);
    if (it == tabel.end() || it->pad != pad) return std::nullopt;
    IngebouwdBestand uit{it->mime, std::string(it->grootte, '\0')};
    std::size_t lengte = uit.inhoud.size();
    // One extra byte of room would hide a stream longer than recorded; exact room makes
    // the decoder fail on it instead.
    if (BrotliDecoderDecompress(it->br.size(), it->br.data(), &lengte, reinterpret_cast<uint8_t*>(uit.inhoud.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        lengte != it->grootte)
        return std::nullopt;
    return uit;
}

std::optional<IngebouwdBestand> zoek_bestand(std::string_view pad) { return zoek_in(ingebouwde_bestanden(), pad); }

}  // namespace zindra::app::config
