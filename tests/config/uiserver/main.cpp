// zindra-uiserver: serves the embedded interface files on 127.0.0.1 (a free port,
// printed as "poort N" on stdout) with the headers the program sends, until
// stdin closes. Used by the interface's browser tests.
#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <iostream>
#include <thread>

#include "app/config/context.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace zindra::app::config;

namespace {

// Serves one connection on its own thread, request after request, until an error or the end of
// keep-alive. It owns the socket, which closes on return.
void bedien(tcp::socket sok, const Context& context) {
    beast::error_code fout;
    // Kept across rounds, because one read may already take in bytes of the next request.
    beast::flat_buffer buffer;
    for (;;) {
        // With empty_body, a request that carries a body is a read error and ends the connection.
        http::request<http::empty_body> vraag;
        http::read(sok, buffer, vraag, fout);
        if (fout) return;
        std::string_view doel = vraag.target();
        // "/index.html?v=1" becomes "/index.html"; when neither sign occurs, npos keeps the whole
        // target.
        doel = doel.substr(0, doel.find_first_of("?#"));
        const auto bestand = zoek_bestand(doel);
        http::response<http::string_body> antwoord{bestand ? http::status::ok : http::status::not_found,
                                                   vraag.version()};
        if (bestand) {
            for (const auto& kop : kopregels(context, bestand->mime)) antwoord.set(kop.naam, kop.waarde);
            if (vraag.method() != http::verb::head) antwoord.body() = bestand->inhoud;
        } else {
            antwoord.set(http::field::content_type, "text/plain; charset=utf-8");
            antwoord.body() = "niet gevonden";
        }
        antwoord.set(http::field::cache_control, "no-store");
        antwoord.keep_alive(vraag.keep_alive());
        antwoord.prepare_payload();
        // This must follow prepare_payload, which would set the length to 0 for the empty body;
        // HEAD reports the size that GET would send.
        if (bestand && vraag.method() == http::verb::head) antwoord.content_length(bestand->inhoud.size());
        http::write(sok, antwoord, fout);
        if (fout || !antwoord.keep_alive()) return;
    }
}

}  // namespace

int main() {
    const Context context = bouw_context();
    if (context.bestanden.empty()) {
        std::cerr << "zindra-uiserver: deze bouw bevat geen interface (ZINDRA_UI=OFF)\n";
        return 1;
    }
    asio::io_context io;
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    // endl flushes, so a reader on a pipe gets the port at once.
    std::cout << "poort " << acceptor.local_endpoint().port() << std::endl;
    std::thread([&io] {
        std::string regel;
        while (std::getline(std::cin, regel)) {
        }
        io.stop();
        // Stopping io does not wake the blocking accept in main, so the process ends here without
        // running destructors.
        std::_Exit(0);
    }).detach();
    for (;;) {
        tcp::socket sok(io);
        acceptor.accept(sok);
        // The context lives in main, which stays in this loop while the threads refer to it.
        std::thread(bedien, std::move(sok), std::cref(context)).detach();
    }
}
