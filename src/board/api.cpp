/*
 * Answers the board's HTTP requests: addRoutes ties each path to a handler, and guarded wraps
 * those that use the store so that its failures become a 503. A handler checks the request, then
 * reads or writes the store and answers with JSON, a recording's text or a clip's bytes. Handlers
 * share one Api, which holds the store, the rate limits, the number of submissions being stored
 * and a cached count of waiting runs under a mutex. The common headers are added at the end, on
 * successes and errors alike.
 */
#include "board/api.h"

#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>

#include "board/clock.h"
#include "board/digest.h"
#include "board/player_name.h"

namespace board {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

void reply(Response& res, int status, const json& body) {
    res.status = status;
    // Names and reasons are the players' bytes: never let an invalid byte end the reply.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n",
                    "application/json");
}

void fail(Response& res, int status, const std::string& error) {
    reply(res, status, json{{"error", error}});
}

// The whole text must be one positive decimal number that fits 64 bits: "12" gives 12, while "",
// "0", "-3" and "12x" give nothing.
std::optional<std::int64_t> idOf(const std::string& text) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

json timeOrNull(const std::optional<Seconds>& at) {
    return at ? json(isoTime(*at)) : json(nullptr);
}

// Whom a request came from: its peer, or the client a trusted proxy names for it.
std::string clientAddress(const Api& api, const Request& req) {
    // The header counts only when the peer is one of the configured proxies, because any client
    // can send it; from other peers it is ignored, and an empty one leaves the peer's own address.
    for (const std::string& proxy : api.limits.trustedProxies)
        if (req.remote_addr == proxy) {
            std::string named = req.get_header_value("X-Real-IP");
            if (!named.empty()) return named;
        }
    return req.remote_addr;
}

void createPlayer(Api& api, const Request& req, Response& res) {
    // The address's limit is asked before the body is looked at, so malformed requests and taken
    // names go through it too.
    if (!api.players.take(clientAddress(api, req)))
        return fail(res, 429, "too many new players from this address; try again in a minute");
    if (req.body.size() > api.limits.nameRequestBytes)
        return fail(res, 413, "the request is too large");
    // With exceptions turned off, malformed text parses to a discarded value. That is not an
    // object, so it meets the same 400 as a missing name or one that is not a string.
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return fail(res, 400, "send {\"name\": \"...\"}");
    PlayerName name = checkPlayerName(body["name"].get<std::string>());
    if (!name.ok) return fail(res, 400, name.error);
    // The store is given only the token's hash, so the 201 reply below is the one place where the
    // player can read the token.
    std::string token = newToken();
    if (api.store.addPlayer(name.name, name.key, sha256Hex(token), nowSeconds()) ==
        AddPlayer::nameTaken)
        return fail(res, 409, "the name is taken");
    // The new player is looked up by the same hash to learn the id; 0 is sent when the lookup
    // finds nobody.
    auto player = api.store.playerByToken(sha256Hex(token));
    reply(res, 201, json{{"id", player ? player->id : 0}, {"name", name.name}, {"token", token}});
}

// A missing header, another scheme, a token of the wrong shape and an unknown token all give the
// same empty result. The shape is checked first, which spares the store a lookup that could not
// succeed.
std::optional<Player> bearer(Api& api, const Request& req) {
    const std::string prefix = "Bearer ";
    std::string header = req.get_header_value("Authorization");
    if (header.rfind(prefix, 0) != 0) return std::nullopt;
    std::string token = header.substr(prefix.size());
    if (!isHex64(token)) return std::nullopt;
    return api.store.playerByToken(sha256Hex(token));
}

// A count younger than 100 ms is returned as it stands, so a burst of submissions does not query
// the store each time. The lock is held during the query: callers that arrive together wait for
// one fresh count instead of each making their own.
std::int64_t waitingRuns(Api& api) {
    constexpr auto kCountAge = std::chrono::milliseconds(100);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(api.waiting.mutex);
    if (now - api.waiting.countedAt >= kCountAge) {
        api.waiting.runs = api.store.queued();
        api.waiting.countedAt = now;
    }
    return api.waiting.runs;
}

// The checks run in a fixed order: token, player's rate, type, size, a place among the submissions
// being stored, then the length of the queue. Only after them is the text hashed and stored. A 202
// means the run is queued, not verified; its state is read later through showRun.
void submitRun(Api& api, const Request& req, Response& res) {
    auto player = bearer(api, req);
    if (!player) {
        res.set_header("WWW-Authenticate", "Bearer");
        return fail(res, 401, "a player's token is needed (Authorization: Bearer TOKEN)");
    }
    if (!api.runs.take(std::to_string(player->id)))
        return fail(res, 429, "too many runs from this player; try again in a minute");
    std::string type = req.get_header_value("Content-Type");
    // Parameters are cut off before the comparison, so "text/plain; charset=utf-8" passes. Without
    // a semicolon, find gives npos and substr keeps the whole value.
    if (type.substr(0, type.find(';')) != "text/plain")
        return fail(res, 415, "a recording is sent as text/plain");
    if (req.body.size() > api.limits.recordingBytes)
        return fail(res, 413, "a recording is at most 64 KiB");
    if (req.body.empty()) return fail(res, 400, "the recording is empty");
    // The store takes one run at a time (SQLite's writer) or a few (PostgreSQL's eight
    // connections): more of a flood's submissions waiting for it would store no run sooner,
    // and would hold the threads that the board's readers need.
    struct Storing {
        std::atomic<std::size_t>& now;
        ~Storing() { --now; }
    } storing{api.storing};
    // The guard above already exists when the count goes up, so each way out lowers it again,
    // including this refusal and an exception from the store. Testing the incremented value makes
    // count and check one atomic step: with a limit of 4, a fifth submission sees 5 and is turned
    // away.
    if (++api.storing > api.limits.storingAtOnce) {
        res.set_header("Retry-After", "1");
        return fail(res, 503, "the board is busy storing other runs; try again in a second");
    }
    if (waitingRuns(api) >= api.limits.maxQueued) {
        res.set_header("Retry-After", "60");
        return fail(res, 503, "the board has too many runs to verify; try again later");
    }
    Submitted s =
        api.store.submit(Submission{player->id, req.body, sha256Hex(req.body), nowSeconds()});
    // A duplicate puts nothing new in the queue, so this returns before the waiting count is
    // raised and the callback is called. The reply carries the id the store gave, for the client
    // to follow.
    if (s.duplicate) {
        res.set_header("Location", "/api/v1/runs/" + std::to_string(s.id));
        return reply(res, 409,
                     json{{"error", "this recording was submitted before"}, {"id", s.id}});
    }
    {
        // Raising the cached count by hand lets submissions within the same 100 ms see this run;
        // the next real count replaces the number.
        std::lock_guard lock(api.waiting.mutex);
        ++api.waiting.runs;
    }
    // The callback is optional. It runs once the run is stored and the mutex is released, so it
    // may take that mutex itself.
    if (api.queued) api.queued();
    res.set_header("Location", "/api/v1/runs/" + std::to_string(s.id));
    reply(res, 202, json{{"id", s.id}, {"state", "queued"}});
}

void showRun(Api& api, const Request& req, Response& res) {
    auto id = idOf(req.matches[1]);
    auto run = id ? api.store.run(*id) : std::nullopt;
    if (!run) return fail(res, 404, "no such run");
    json out = {{"id", run->id},
                {"player", run->player},
                {"state", run->state},
                {"reason", run->reason},
                {"submitted", isoTime(run->submittedAt)},
                {"finished", timeOrNull(run->finishedAt)},
                {"attempts", run->attempts},
                {"duplicateOf", run->duplicateOf ? json(*run->duplicateOf) : json(nullptr)},
                {"keys", "/runs/" + std::to_string(run->id) + ".keys"}};
    // A verdict that is empty or not a JSON object parses without an exception and adds nothing,
    // so such a run is shown with the fields above alone.
    json verdict = json::parse(run->verdict, nullptr, false);
    if (verdict.is_object()) {
        out["verifier"] = {{"program", verdict.value("program", json())},
                           {"rules", verdict.value("rules", json())}};
        // A key the stored verdict lacks is still sent, as null, so clients find the same fields
        // for each run that has a verdict.
        for (const char* key :
             {"mode", "speed", "fastest", "master", "games", "bestTrick", "ticks", "passes",
              "scriptedByPass", "seed", "clock", "recordedProgram", "recordedRules"})
            out[key] = verdict.value(key, json());
        out["digest"] = run->digest.empty() ? json(nullptr) : json(run->digest);
    }
    reply(res, 200, out);
}

void showBoard(Api& api, const Request& req, Response& res) {
    BoardQuery q;
    q.mode = req.get_param_value("mode");
    q.kind = req.get_param_value("kind");
    if (q.mode != "arcade" && q.mode != "sim") return fail(res, 400, "mode is arcade or sim");
    if (q.kind != "score" && q.kind != "trick") return fail(res, 400, "kind is score or trick");
    if (req.has_param("day")) {
        std::string day = req.get_param_value("day");
        if (!isDay(day)) return fail(res, 400, "day is a date, YYYY-MM-DD");
        q.day = day;
    }
    std::string master = req.get_param_value("master");
    if (!master.empty() && master != "true" && master != "false")
        return fail(res, 400, "master is true or false");
    // An absent parameter reads as an empty string, which passes the check above and means false
    // here.
    q.master = master == "true";
    json entries = json::array();
    for (const BoardLine& l : api.store.board(q)) {
        // The trick is held as JSON text and parsed again here, so that it goes out as a nested
        // value and not a quoted string; an empty one becomes null. The clip's address is listed
        // whether or not the clip exists yet, and may answer 404.
        entries.push_back(
            {{"rank", l.rank},
             {"run", l.run},
             {"player", l.player},
             {"score", l.entry.score},
             {"speed", l.entry.speed},
             {"fastest", l.entry.fastest},
             {"trick",
              l.entry.trick.empty() ? json(nullptr) : json::parse(l.entry.trick, nullptr, false)},
             {"scriptedByPass", l.scriptedByPass},
             {"submitted", isoTime(l.submittedAt)},
             {"digest", l.digest},
             {"verifier", {{"program", l.program}, {"rules", l.rules}}},
             {"keys", "/runs/" + std::to_string(l.run) + ".keys"},
             {"clip", "/runs/" + std::to_string(l.run) + ".gif"}});
    }
    reply(res, 200,
          json{{"mode", q.mode},
               {"kind", q.kind},
               {"master", q.master},
               {"day", q.day ? json(*q.day) : json(nullptr)},
               {"entries", entries}});
}

void serveKeys(Api& api, const Request& req, Response& res) {
    auto id = idOf(req.matches[1]);
    auto keys = id ? api.store.keys(*id) : std::nullopt;
    if (!keys) return fail(res, 404, "no such run");
    // The recording is a player's own text, so it is offered as a download, named for example
    // run-12.keys, and not displayed as a page.
    res.set_header("Content-Disposition",
                   "attachment; filename=\"run-" + std::to_string(*id) + ".keys\"");
    res.set_content(*keys, "text/plain; charset=utf-8");
}

// A clip never changes once made: caches may keep it for good. Until it is made (or for a
// run that never gets one) the 404 is not to be kept.
void serveClip(Api& api, const Request& req, Response& res) {
    auto id = idOf(req.matches[1]);
    auto gif = id ? api.store.clip(*id) : std::nullopt;
    if (!gif) {
        res.set_header("Cache-Control", "no-store");
        return fail(res, 404, "no clip of this run (none yet, or the run was not verified)");
    }
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    res.set_content(*gif, "image/gif");
}

bool isApi(const Request& req) {
    return req.path.rfind("/api/v1/", 0) == 0;
}

// The game's page may be served from another origin than its board's: the API (and the
// API alone) answers any origin. Players are known by a bearer token the page sends
// itself, never by a cookie, so no request carries credentials and none are allowed.
void allowOtherOrigins(const Request& req, Response& res) {
    // The header check matters because preflight calls this and secure then calls it again for the
    // same reply.
    if (!isApi(req) || res.has_header("Access-Control-Allow-Origin")) return;
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Expose-Headers", "Location, Retry-After, WWW-Authenticate");
}

// The browser's question before a POST with a token and a recording: which methods and
// headers the API takes.
void preflight(const Request& req, Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    // The browser may reuse this answer for 600 seconds, ten minutes, before it asks again.
    res.set_header("Access-Control-Max-Age", "600");
    allowOtherOrigins(req, res);
}

// Every reply: never sniffed into HTML, never framed, nothing to run. The API's replies
// are not cached by anyone between.
void secure(const Request& req, Response& res) {
    allowOtherOrigins(req, res);
    // An error reply can pass through secure twice, in the error handler and again after routing,
    // and set_header adds a line instead of replacing one. The check keeps each header single and
    // lets a value set by a handler stand.
    auto once = [&res](const char* name, const char* value) {
        if (!res.has_header(name)) res.set_header(name, value);
    };
    once("X-Content-Type-Options", "nosniff");
    once("X-Frame-Options", "DENY");
    once("Referrer-Policy", "no-referrer");
    once("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
    if (req.path.rfind("/api/", 0) == 0) once("Cache-Control", "no-store");
}

// A handler whose store fails answers 503 and the server goes on. A full disk is 503 too
// (not 507): the run is fine and the board will take it once it has room.
template <typename F>
httplib::Server::Handler guarded(Api& api, F f) {
    // The handler keeps a reference to the Api, which must therefore outlive the server's use of
    // its routes. Exceptions other than StoreError pass through to the server's exception handler.
    return [&api, f](const Request& req, Response& res) {
        try {
            f(api, req, res);
        } catch (const StoreError& e) {
            std::cerr << "moxyl-board: " << req.method << " " << req.path << ": " << e.what()
                      << "\n";
            res.set_header("Retry-After", e.diskFull ? "60" : "5");
            fail(res, 503,
                 e.diskFull ? "the board's disk is full; nothing was stored, try again later"
                            : "the board's store is unavailable; try again soon");
        }
    };
}

}  // namespace

void addRoutes(httplib::Server& server, Api& api) {
    server.Post("/api/v1/players", guarded(api, createPlayer));
    server.Post("/api/v1/runs", guarded(api, submitRun));
    // Eighteen digits at most always fit a signed 64-bit id, whose largest value has nineteen; a
    // longer number matches no route and gets a 404.
    server.Get(R"(/api/v1/runs/(\d{1,18}))", guarded(api, showRun));
    server.Get("/api/v1/board", guarded(api, showBoard));
    server.Get(R"(/runs/(\d{1,18})\.keys)", guarded(api, serveKeys));
    server.Get(R"(/runs/(\d{1,18})\.gif)", guarded(api, serveClip));
    server.Options(R"(/api/v1/.*)", preflight);
    server.set_post_routing_handler(secure);
    server.set_error_handler([](const Request& req, Response& res) {
        // The server also calls this for refusals the handlers have already worded. Their body is
        // kept, and only a bare status gets one of these texts.
        if (res.body.empty()) {
            fail(res, res.status,
                 res.status == 413   ? "the request is too large"
                 : res.status == 404 ? "no such page"
                                     : "the request was refused");
        }
        secure(req, res);
    });
    // The cause goes to the log and the client sees only a general message. Something thrown that
    // is not a std::exception still gives the 500, without a log line.
    server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            std::cerr << "moxyl-board: " << req.method << " " << req.path << ": " << e.what()
                      << "\n";
        } catch (...) {
        }
        fail(res, 500, "internal error");
        secure(req, res);
    });
}

}  // namespace board
