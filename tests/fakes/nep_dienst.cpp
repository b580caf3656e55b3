/*
 * Runs an in-process HTTP and WebSocket server on a loopback port, with all of its state in
 * memory, so that tests can point a client at it. One background thread drives everything:
 * accepteer starts a behandel coroutine per connection, which either answers a single request or,
 * on /v1/live, stays open as a live session. The test thread reads and changes the same state
 * under slot, but reaches the live sessions by posting work to the io thread. Routes collect
 * pushes and closes while the lock is held, and the coroutine hands them to the session queues
 * after releasing it.
 */
#include "fakes/nep_dienst.hpp"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <sodium.h>

#include <array>
#include <chrono>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace zindra::proef {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using kern::Json;

namespace {

// The default alphabet leaves out I, O, 0 and 1, which are easily confused. tekens must not be
// empty, because index 0 would still be read.
std::string willekeurig(std::size_t n, std::string_view tekens = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789") {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += tekens[randombytes_uniform(static_cast<std::uint32_t>(tekens.size()))];
    return s;
}

// Yields null for a value that is not an object. The two readers below turn null or a wrong type
// into an empty string or 0, so routes need no separate check for malformed fields.
const Json* lid(const Json& w, std::string_view k) { return w.is_object() ? w.zoek(k) : nullptr; }
std::string tekst_van(const Json& w, std::string_view k) {
    auto* l = lid(w, k);
    return l && l->is_tekst() ? l->als_tekst() : std::string();
}
// The 0 for a missing number matters in /v1/sync: a register write without "b" counts as built on
// version 0, which matches a register that does not exist yet.
std::int64_t getal_van(const Json& w, std::string_view k) {
    auto* l = lid(w, k);
    return l && l->is_int() ? l->als_int() : 0;
}

// The defaults mean success with an empty object, so a route that has nothing to report can return
// {}.
struct Uit {
    unsigned status = 200;
    std::string lichaam = "{}";
};

Uit json_uit(const Json& w) { return {200, kern::json_schrijf(w)}; }

}  // namespace

// One websocket connection. live_schrijver is the only place that sends messages, since Beast
// allows one outstanding write per stream; other code appends to rij through duw. The two session
// coroutines own the object, and the list in Binnen only observes it.
struct LiveSessie : std::enable_shared_from_this<LiveSessie> {
    websocket::stream<beast::tcp_stream> ws;
    std::string token;
    struct Uitgaand {
        std::string tekst;
        // When set, the writer sends a close frame with this code and ignores tekst.
        std::optional<std::uint16_t> sluit;
    };
    std::deque<Uitgaand> rij;
    // Serves as a wake-up signal rather than a clock: it is set to never expire, and cancelling it
    // resumes the waiting writer.
    asio::steady_timer wekker;
    bool dicht = false;
    LiveSessie(tcp::socket s) : ws(std::move(s)), wekker(ws.get_executor(), asio::steady_timer::time_point::max()) {}
    // Call on the io thread. The writer checks rij before it waits, and both run on one thread, so
    // no wake-up is lost when it is busy writing and nothing is waiting on the timer.
    void duw(Uitgaand u) {
        rij.push_back(std::move(u));
        wekker.cancel();
    }
};

// State shared by the coroutines and the public methods. Everything but the session list and the
// pointers is read and written under slot, and the helpers below expect the caller to hold it
// already.
struct NepDienst::Binnen {
    std::mutex slot;
    std::map<std::string, Vuur> vuren;
    std::map<std::string, std::pair<std::string, std::string>> tokens;  // token → (vuur, apparaat)
    std::map<std::string, Code> codes;
    std::vector<Verzoek> log;
    // Prepared answers per path, used up from the front before normal routing.
    std::map<std::string, std::deque<Uit>> knoppen;
    std::vector<std::weak_ptr<LiveSessie>> sessies;  // only on the io thread
    // These pointers refer to members of the owning NepDienst, so a test that changes such a
    // member affects the next request. The owner must therefore outlive the io thread.
    std::function<std::int64_t()>* nu = nullptr;
    std::int64_t* codeDuur = nullptr;
    std::atomic<bool>* beantwoordPing = nullptr;
    asio::io_context* io = nullptr;

    // Milliseconds since the Unix epoch, unless the test has installed its own clock.
    std::int64_t tijd() {
        if (nu && *nu) return (*nu)();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // app is written only when the token's apparaat is found, so callers that need it must check
    // it as well as the result. Both pointers refer into the stored state: use them under the
    // lock, and do not rely on app after an apparaat is added or removed.
    Vuur* vuur_van_token(const std::optional<std::string>& token, Apparaat** app = nullptr) {
        if (!token) return nullptr;
        auto it = tokens.find(*token);
        if (it == tokens.end()) return nullptr;
        auto v = vuren.find(it->second.first);
        if (v == vuren.end()) return nullptr;
        for (auto& a : v->second.apparaten)
            if (a.id == it->second.second && app) *app = &a;
        return &v->second;
    }

    // The token is stored twice, in the apparaat and as a key in tokens. Both must stay in step,
    // because pushes use the first and authentication the second.
    Link nieuw_apparaat(Vuur& v, const std::string& naam, const std::string& platform) {
        Apparaat a{"a-" + willekeurig(8), naam, platform, willekeurig(32, "abcdefghijklmnopqrstuvwxyz0123456789")};
        v.apparaten.push_back(a);
        tokens[a.token] = {v.id, a.id};
        return Link{v.id, a.id, a.token};
    }

    Link nieuw_vuur(const std::string& naam, const std::string& platform) {
        Vuur v;
        v.id = "v-" + willekeurig(8);
        v.tijdperk = 0;
        // std::move is only a cast here, so v.id is still intact when it is read as the key; the
        // assignment itself empties v. After this line only in may be used.
        auto& in = vuren[v.id] = std::move(v);
        return nieuw_apparaat(in, naam, platform);
    }

    // Dropping the tokens as well makes the next request from this apparaat end in 401.
    void vergeet_apparaat(Vuur& v, const std::string& id) {
        std::erase_if(v.apparaten, [&](const Apparaat& a) { return a.id == id; });
        std::erase_if(tokens, [&](const auto& t) { return t.second.first == v.id && t.second.second == id; });
    }

    // Sends the complete state whatever the client already has, which is why volledig is fixed at
    // true. afgewezen stays empty even when a register write was skipped; the client can tell from
    // the returned value and version.
    Json sync_antwoord(const Vuur& v, const std::string& ik) {
        auto w = Json::object();
        w.voeg_toe("versie", v.versie);
        w.voeg_toe("tijdperk", v.tijdperk);
        w.voeg_toe("volledig", true);
        auto regs = Json::object();
        for (const auto& [naam, r] : v.registers) {
            auto o = Json::object();
            o.voeg_toe("w", r.w);
            o.voeg_toe("v", r.v);
            o.voeg_toe("door", r.door);
            regs.voeg_toe(naam, std::move(o));
        }
        w.voeg_toe("registers", std::move(regs));
        w.voeg_toe("afgewezen", Json::lijst());
        auto tot = Json::object();
        tot.voeg_toe("tegoed", v.tegoed);
        tot.voeg_toe("rondes", v.rondes);
        w.voeg_toe("totalen", std::move(tot));
        auto dagen = Json::object();
        // The position in this list is the index into som, so the order must equal the one used
        // when /v1/sync adds facts: "e" is som[3] in both.
        static constexpr std::array<const char*, 6> namen{"r", "a", "f", "e", "s", "sl"};
        for (const auto& [dag, som] : v.dagen) {
            auto o = Json::object();
            for (std::size_t i = 0; i < 6; ++i) o.voeg_toe(namen[i], som[i]);
            dagen.voeg_toe(dag, std::move(o));
        }
        w.voeg_toe("dagen", std::move(dagen));
        auto apps = Json::lijst();
        for (const auto& a : v.apparaten) {
            auto o = Json::object();
            o.voeg_toe("id", a.id);
            o.voeg_toe("naam", a.naam);
            o.voeg_toe("platform", a.platform);
            o.voeg_toe("gezien", std::int64_t{0});
            o.voeg_toe("live", false);
            o.voeg_toe("ik", a.id == ik);
            apps.duw(std::move(o));
        }
        w.voeg_toe("apparaten", std::move(apps));
        w.voeg_toe("nu", tijd());
        return w;
    }

    // Under the lock; what to push to live sessions is returned.
    Uit behandel(const std::string& pad, const Json& b, const std::optional<std::string>& token,
                 std::vector<std::pair<std::string, std::string>>& duwen,
                 std::vector<std::pair<std::string, std::uint16_t>>& sluiten) {
        // A prepared answer replaces the whole route, including the token check, and changes no
        // state. After weiger("/v1/sync", 503), one sync gets 503 and the next is handled
        // normally.
        if (auto k = knoppen.find(pad); k != knoppen.end() && !k->second.empty()) {
            Uit u = k->second.front();
            k->second.pop_front();
            return u;
        }
        Apparaat* ik = nullptr;
        // The routes from here to the token lookup work without a token, since a new client has
        // none yet.
        if (pad == "/v1/vuur") {
            Link l = nieuw_vuur(tekst_van(b, "naam"), tekst_van(b, "platform"));
            auto w = Json::object();
            w.voeg_toe("vuur", l.vuur);
            w.voeg_toe("apparaat", l.apparaat);
            w.voeg_toe("token", l.token);
            return json_uit(w);
        }
        if (pad == "/v1/verzoek") {
            // With the clock at 1000000 and codeDuur 600000, verloopt becomes 1600000. The code
            // still works at exactly that moment, because the checks use verloopt < tijd().
            Code c{willekeurig(8), willekeurig(24), tijd() + *codeDuur, tekst_van(b, "naam"), tekst_van(b, "platform"),
                   std::nullopt, {}};
            codes[c.code] = c;
            auto w = Json::object();
            w.voeg_toe("code", c.code);
            w.voeg_toe("geheim", c.geheim);
            w.voeg_toe("verloopt", c.verloopt);
            return json_uit(w);
        }
        if (pad == "/v1/verzoek/haal" || pad == "/v1/verzoek/annuleer") {
            auto it = codes.find(tekst_van(b, "code"));
            // An unknown code and a wrong geheim give the same answer.
            if (it == codes.end() || it->second.geheim != tekst_van(b, "geheim")) return {404, "{}"};
            if (pad == "/v1/verzoek/annuleer") {
                codes.erase(it);
                return {};
            }
            // Checked after the cancel branch, so an expired code can still be cancelled.
            if (it->second.verloopt < tijd()) return {404, "{}"};
            auto w = Json::object();
            // The link appears once another apparaat approves the code; until then the client
            // keeps polling.
            if (!it->second.link) {
                w.voeg_toe("status", "wacht");
                return json_uit(w);
            }
            w.voeg_toe("status", "klaar");
            w.voeg_toe("vuur", it->second.link->vuur);
            w.voeg_toe("apparaat", it->second.link->apparaat);
            w.voeg_toe("token", it->second.link->token);
            w.voeg_toe("door", it->second.door);
            // The token is handed out once: a second fetch with the same code gets 404. The answer
            // was filled first because it reads from this entry.
            codes.erase(it);
            return json_uit(w);
        }
        if (pad == "/v1/verzoek/bekijk") {
            auto it = codes.find(tekst_van(b, "code"));
            if (it == codes.end() || it->second.link) return {404, "{}"};
            auto w = Json::object();
            w.voeg_toe("naam", it->second.naam);
            w.voeg_toe("platform", it->second.platform);
            return json_uit(w);
        }
        // Everything below acts for a known apparaat, so v and ik are both set from here on.
        Vuur* v = vuur_van_token(token, &ik);
        if (!v || !ik) return {401, "{}"};
        if (pad == "/v1/verzoek/keur") {
            auto it = codes.find(tekst_van(b, "code"));
            // A code that already has a link is refused, otherwise a second approval would add a
            // second apparaat for one request.
            if (it == codes.end() || it->second.link || it->second.verloopt < tijd()) return {404, "{}"};
            // Copied first, because nieuw_apparaat adds to the container that ik points into.
            std::string door = ik->naam;
            it->second.link = nieuw_apparaat(*v, it->second.naam, it->second.platform);
            it->second.door = door;
            auto app = Json::object();
            app.voeg_toe("naam", it->second.naam);
            app.voeg_toe("platform", it->second.platform);
            auto w = Json::object();
            w.voeg_toe("apparaat", std::move(app));
            return json_uit(w);
        }
        if (pad == "/v1/vuur/wis") {
            // Tokens are gathered before the vuur is erased. The caller's own session gets no
            // close, although its token stops working too.
            for (const auto& a : v->apparaten)
                if (a.id != ik->id) sluiten.emplace_back(a.token, 4002);
            // A copy is needed because erasing the entry destroys v along with its id.
            std::string id = v->id;
            std::erase_if(tokens, [&](const auto& t) { return t.second.first == id; });
            vuren.erase(id);
            return {};
        }
        if (pad == "/v1/apparaat/weg") {
            std::string id = tekst_van(b, "apparaat");
            // The token must be looked up before vergeet_apparaat removes it. An unknown id closes
            // nothing and still returns 200.
            for (const auto& a : v->apparaten)
                if (a.id == id) sluiten.emplace_back(a.token, 4001);
            vergeet_apparaat(*v, id);
            return {};
        }
        if (pad == "/v1/apparaat/naam") {
            ik->naam = tekst_van(b, "naam");
            return {};
        }
        if (pad == "/v1/sync") {
            bool veranderd = false;
            // Wiping comes first, so facts in the same request are judged against the new
            // tijdperk: going from 2 to 3, they must carry 3 to count. versie is not reset and
            // keeps rising.
            if (auto* w = lid(b, "wis"); w && w->is_bool() && w->als_bool()) {
                ++v->tijdperk;
                v->registers.clear();
                v->feiten.clear();
                v->tegoed = v->rondes = 0;
                v->dagen.clear();
                veranderd = true;
            }
            // All changes in one request share this version, which takes effect only if something
            // really changed.
            std::int64_t nieuweVersie = v->versie + 1;
            // Facts from another tijdperk are skipped without an error, so data from before a wipe
            // cannot return.
            if (auto* fs = lid(b, "feiten"); fs && fs->is_lijst() && getal_van(b, "tijdperk") == v->tijdperk) {
                for (const auto& f : fs->als_lijst()) {
                    // The key makes resending harmless: a fact with tg 5 that arrives twice adds 5
                    // once.
                    if (!v->feiten.insert(tekst_van(f, "k")).second) continue;
                    v->tegoed += getal_van(f, "tg");
                    v->rondes += getal_van(f, "tt");
                    if (auto dag = tekst_van(f, "dag"); !dag.empty()) {
                        auto& som = v->dagen[dag];
                        static constexpr std::array<const char*, 6> namen{"r", "a", "f", "e", "s", "sl"};
                        for (std::size_t i = 0; i < 6; ++i) som[i] += getal_van(f, namen[i]);
                    }
                    veranderd = true;
                }
            }
            if (auto* rs = lid(b, "registers"); rs && rs->is_object()) {
                for (const auto& [naam, r] : rs->als_object()) {
                    auto bestaand = v->registers.find(naam);
                    // A write must name the version it was built on, with 0 for a new register. If
                    // a register is at 7 and versie is 9, a write with b 7 is stored at version
                    // 10; a later write that still says 7 is skipped.
                    std::int64_t huidig = bestaand == v->registers.end() ? 0 : bestaand->second.v;
                    if (getal_van(r, "b") != huidig || !lid(r, "w")) continue;  // built on an old value
                    v->registers[naam] = Register{*lid(r, "w"), nieuweVersie, ik->id};
                    veranderd = true;
                }
            }
            // A sync that changes nothing keeps versie and wakes nobody. The caller is left out of
            // the pushes because its answer already holds the new state.
            if (veranderd) {
                v->versie = nieuweVersie;
                for (const auto& a : v->apparaten)
                    if (a.id != ik->id)
                        duwen.emplace_back(a.token, vul_nieuw(v->versie));
            }
            return json_uit(sync_antwoord(*v, ik->id));
        }
        return {404, "{}"};
    }

    static std::string vul_nieuw(std::int64_t versie) {
        return "{\"t\":\"nieuw\",\"versie\":" + std::to_string(versie) + "}";
    }

    // On the io thread.
    void duw(const std::string& token, LiveSessie::Uitgaand u) {
        // Sessions remove themselves only by expiring, so the list is tidied here. Several
        // sessions may share one token and each gets its own copy; with no match the message is
        // dropped.
        std::erase_if(sessies, [](const auto& w) { return w.expired(); });
        for (auto& w : sessies)
            if (auto s = w.lock(); s && s->token == token) s->duw(u);
    }
};

namespace {

asio::awaitable<void> live_schrijver(std::shared_ptr<LiveSessie> s) {
    beast::error_code ec;
    // Once dicht is set, messages still in the queue are not sent.
    while (!s->dicht) {
        if (s->rij.empty()) {
            s->wekker.expires_at(asio::steady_timer::time_point::max());
            // Cancellation is the normal way to wake, so the error is ignored and the loop looks
            // at the queue again.
            co_await s->wekker.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        // asio::buffer does not copy the text, so u has to stay alive in this coroutine until the
        // write completes.
        auto u = std::move(s->rij.front());
        s->rij.pop_front();
        if (u.sluit) {
            co_await s->ws.async_close(websocket::close_reason(*u.sluit), asio::redirect_error(asio::use_awaitable, ec));
            s->dicht = true;
            break;
        }
        s->ws.text(true);
        co_await s->ws.async_write(asio::buffer(u.tekst), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
    }
}

asio::awaitable<void> live_lezer(std::shared_ptr<NepDienst::Binnen> b, std::shared_ptr<LiveSessie> s) {
    beast::error_code ec;
    for (;;) {
        // A fresh buffer per message, because async_read appends to what is already there.
        beast::flat_buffer buf;
        co_await s->ws.async_read(buf, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        std::string tekst = beast::buffers_to_string(buf.data());
        // The reply goes through the queue to keep the writer as the single sender. With
        // beantwoordPing off, the connection stays open but silent.
        if (tekst == "ping" && b->beantwoordPing->load()) s->duw({"pong", std::nullopt});
    }
    s->dicht = true;
    // Without this wake the writer would wait forever on a timer that never expires and keep the
    // session alive.
    s->wekker.cancel();
}

// Handles one connection from its first request to its end. The lock is held only in blocks
// without co_await: suspending with it held could deadlock the single io thread when another
// coroutine asks for it.
asio::awaitable<void> behandel(std::shared_ptr<NepDienst::Binnen> b, tcp::socket sock) {
    beast::tcp_stream stroom(std::move(sock));
    beast::flat_buffer buf;
    http::request<http::string_body> vraag;
    beast::error_code ec;
    co_await http::async_read(stroom, buf, vraag, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    std::optional<std::string> token;
    if (auto it = vraag.find(http::field::authorization); it != vraag.end()) {
        std::string_view w(it->value().data(), it->value().size());
        // Skips the 7 characters of "Bearer ". Any other scheme counts as having no token.
        if (w.starts_with("Bearer ")) token = std::string(w.substr(7));
    }
    // The target includes a query string if there is one, so routes match only on the exact text.
    std::string pad(vraag.target());
    if (websocket::is_upgrade(vraag)) {
        bool goed;
        {
            std::lock_guard s(b->slot);
            b->log.push_back({pad, Json(), token, std::string(vraag[http::field::user_agent])});
            // A wrong path or unknown token is refused with a plain 401 before the websocket
            // handshake starts.
            goed = pad == "/v1/live" && b->vuur_van_token(token) != nullptr;
        }
        if (!goed) {
            http::response<http::string_body> nee{http::status::unauthorized, 11};
            nee.prepare_payload();
            co_await http::async_write(stroom, nee, asio::redirect_error(asio::use_awaitable, ec));
            co_return;
        }
        // stroom has given up its socket here and must not be used afterwards.
        auto s = std::make_shared<LiveSessie>(stroom.release_socket());
        s->token = *token;
        // The request was already read from the socket, so it is passed along for the handshake.
        co_await s->ws.async_accept(vraag, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        // Registered only after the handshake, so no push can be queued for a socket that is not
        // yet a websocket.
        b->sessies.push_back(s);
        asio::co_spawn(s->ws.get_executor(), live_schrijver(s), asio::detached);
        co_await live_lezer(b, s);
        co_return;
    }
    std::vector<std::pair<std::string, std::string>> duwen;
    std::vector<std::pair<std::string, std::uint16_t>> sluiten;
    Uit uit;
    {
        auto w = kern::json_lees(vraag.body());
        std::string agent(vraag[http::field::user_agent]);
        std::lock_guard s(b->slot);
        // Logged before validation, so refused requests and those with a prepared answer show up
        // too; a body that does not parse is logged as an empty Json.
        b->log.push_back({pad, w ? *w : Json(), token, agent});
        if (vraag.method() != http::verb::post || !w)
            uit = {400, "{}"};
        else
            uit = b->behandel(pad, *w, token, duwen, sluiten);
    }
    for (auto& [t, tekst] : duwen) b->duw(t, {tekst, std::nullopt});
    // The tokens entry may be gone by now, but each session holds its own copy of the token and
    // can still be found. This only queues the close; the writer sends it later.
    for (auto& [t, code] : sluiten) b->duw(t, {"", code});
    http::response<http::string_body> antwoord{static_cast<http::status>(uit.status), 11};
    antwoord.set(http::field::content_type, "application/json");
    antwoord.body() = uit.lichaam;
    antwoord.keep_alive(false);
    antwoord.prepare_payload();
    co_await http::async_write(stroom, antwoord, asio::redirect_error(asio::use_awaitable, ec));
    stroom.socket().shutdown(tcp::socket::shutdown_both, ec);
}

// Each connection runs in its own detached coroutine, so a long live session does not hold up new
// ones. An accept error ends the loop.
asio::awaitable<void> accepteer(std::shared_ptr<NepDienst::Binnen> b, std::shared_ptr<tcp::acceptor> a) {
    for (;;) {
        beast::error_code ec;
        tcp::socket s = co_await a->async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        asio::co_spawn(a->get_executor(), behandel(b, std::move(s)), asio::detached);
    }
}

}  // namespace

NepDienst::NepDienst() : binnen_(std::make_shared<Binnen>()) {
    binnen_->nu = &nu;
    binnen_->codeDuur = &codeDuur;
    binnen_->beantwoordPing = &beantwoordPing;
    binnen_->io = &io_;
    // Port 0 lets the system choose a free port, so parallel test runs do not collide. The
    // acceptor is already listening here, so clients can connect as soon as the constructor
    // returns.
    auto a = std::make_shared<tcp::acceptor>(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    poort_ = a->local_endpoint().port();
    // Spawned before the thread starts, because run() returns at once when there is no work.
    asio::co_spawn(io_, accepteer(binnen_, a), asio::detached);
    draad_ = std::thread([this] { io_.run(); });
}

// The thread uses io_ and the members behind the pointers, so it must be joined before they are
// destroyed.
NepDienst::~NepDienst() { stop(); }

// Can be called more than once: after the join the thread is no longer joinable. Open connections
// are dropped without a close frame.
void NepDienst::stop() {
    if (!draad_.joinable()) return;
    io_.stop();
    draad_.join();
}

std::string NepDienst::basis() const { return "http://127.0.0.1:" + std::to_string(poort_); }

std::vector<NepDienst::Verzoek> NepDienst::verzoeken() {
    std::lock_guard s(binnen_->slot);
    return binnen_->log;
}

std::vector<NepDienst::Verzoek> NepDienst::verzoeken_naar(const std::string& pad) {
    std::vector<Verzoek> uit;
    for (auto& v : verzoeken())
        if (v.pad == pad) uit.push_back(v);
    return uit;
}

// Each call covers one request. Calls for the same path queue up in order, together with those of
// antwoord_rauw.
void NepDienst::weiger(const std::string& pad, unsigned status) {
    std::lock_guard s(binnen_->slot);
    binnen_->knoppen[pad].push_back({status, "{}"});
}

// The body is sent as given, without parsing, so a test can also return broken JSON.
void NepDienst::antwoord_rauw(const std::string& pad, std::string lichaam) {
    std::lock_guard s(binnen_->slot);
    binnen_->knoppen[pad].push_back({200, std::move(lichaam)});
}

// Returns a copy, so the caller can inspect it without the lock and later requests do not alter
// it.
std::optional<NepDienst::Vuur> NepDienst::vuur_van(const std::string& token) {
    std::lock_guard s(binnen_->slot);
    auto* v = binnen_->vuur_van_token(token);
    return v ? std::optional<Vuur>(*v) : std::nullopt;
}

std::size_t NepDienst::aantal_vuren() {
    std::lock_guard s(binnen_->slot);
    return binnen_->vuren.size();
}

// Creates the state directly, so nothing appears in the request log.
NepDienst::Link NepDienst::maak_vuur(const std::string& naam) {
    std::lock_guard s(binnen_->slot);
    return binnen_->nieuw_vuur(naam, "macos");
}

std::optional<NepDienst::Code> NepDienst::code(const std::string& code) {
    std::lock_guard s(binnen_->slot);
    auto it = binnen_->codes.find(code);
    return it == binnen_->codes.end() ? std::nullopt : std::optional<Code>(it->second);
}

// Approves from the test side without an HTTP request. An unknown code or token changes nothing
// and is not reported. The name is taken before nieuw_apparaat, which may invalidate ik.
void NepDienst::keur_goed(const std::string& code, const std::string& door_token) {
    std::lock_guard s(binnen_->slot);
    Apparaat* ik = nullptr;
    Vuur* v = binnen_->vuur_van_token(door_token, &ik);
    auto it = binnen_->codes.find(code);
    if (!v || !ik || it == binnen_->codes.end()) return;
    it->second.door = ik->naam;
    it->second.link = binnen_->nieuw_apparaat(*v, it->second.naam, it->second.platform);
}

// Blocks until the io thread has counted, so the server must be running and the call must come
// from another thread. That wait also keeps p valid for the lambda that captures it by reference.
std::size_t NepDienst::live_sessies() {
    std::promise<std::size_t> p;
    asio::post(io_, [&] {
        std::erase_if(binnen_->sessies, [](const auto& w) { return w.expired() || w.lock()->dicht; });
        p.set_value(binnen_->sessies.size());
    });
    return p.get_future().get();
}

// Returns before the message is delivered. The lambda holds copies because the arguments may be
// gone when it runs.
void NepDienst::duw_live(const std::string& token, const std::string& tekst) {
    asio::post(io_, [b = binnen_, token, tekst] { b->duw(token, {tekst, std::nullopt}); });
}

// Messages queued earlier for the session go out before the close.
void NepDienst::sluit_live(const std::string& token, std::uint16_t code) {
    asio::post(io_, [b = binnen_, token, code] { b->duw(token, {"", code}); });
}

}  // namespace zindra::proef
