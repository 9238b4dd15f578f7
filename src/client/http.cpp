/*
 * Sends one HTTP request through a libcurl loaded at run time and gives back the status and body,
 * or status 0 and an error. The first request loads the library into a static table of function
 * pointers, which later requests and the deleters share. Each request has an easy handle and a
 * header list of its own, freed by their deleters on every way out. A refusal such as 404 is an
 * answer, not an error: it comes back with its status and body.
 */
#include "client/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>

namespace {

constexpr long kConnectSeconds = 10;
constexpr long kRequestSeconds = 30;
// A board's answers are a few kilobytes; far more is not a board.
constexpr std::size_t kMaxReply = 1 << 20;

struct Received {
    std::string body;
    bool tooLong = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* to) {
    auto* r = static_cast<Received*>(to);
    const std::size_t n = size * count;
    // Checked before appending, so the body never grows past 1048576 bytes; one of exactly that
    // size still fits.
    if (r->body.size() + n > kMaxReply) {
        r->tooLong = true;
        return 0;  // ends the transfer
    }
    r->body.append(data, n);
    return n;
}

// libcurl, loaded when a board is first asked something: linked into the game, it and the
// libraries it brings (TLS, Kerberos, LDAP, SSH, ...) would take tens of megabytes of address
// space from every game played, under whatever limit the machine sets.
struct Curl {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    std::string error;  // why it could not be loaded, else empty
};

template <typename F>
void resolve(void* library, const char* name, F& f, std::string& error) {
    // Only the first missing function is named in `error`. Others may be null too, so none may be
    // used while `error` is set.
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (!f && error.empty()) error = std::string("libcurl.so.4 has no ") + name;
}

const Curl& curl() {
    // Runs once, on the first call, with other threads waiting for it. A failure is kept as well:
    // later requests give the same error without another try.
    static const Curl loaded = [] {
        Curl c{};
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            c.error = std::string("the board's client needs libcurl (Debian's libcurl4): ") +
                      (why ? why : "libcurl.so.4 cannot be loaded");
            return c;
        }
        resolve(library, "curl_global_init", c.global_init, c.error);
        resolve(library, "curl_easy_init", c.easy_init, c.error);
        resolve(library, "curl_easy_setopt", c.easy_setopt, c.error);
        resolve(library, "curl_easy_perform", c.easy_perform, c.error);
        resolve(library, "curl_easy_getinfo", c.easy_getinfo, c.error);
        resolve(library, "curl_easy_cleanup", c.easy_cleanup, c.error);
        resolve(library, "curl_easy_strerror", c.easy_strerror, c.error);
        resolve(library, "curl_slist_append", c.slist_append, c.error);
        resolve(library, "curl_slist_free_all", c.slist_free_all, c.error);
        if (c.error.empty()) {
            const CURLcode started = c.global_init(CURL_GLOBAL_DEFAULT);
            if (started != CURLE_OK) c.error = c.easy_strerror(started);
        }
        return c;
    }();
    return loaded;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl().easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl().slist_free_all(l); }
};

}  // namespace

HttpReply httpRequest(const std::string& method, const std::string& url,
                      const std::vector<std::string>& headers, const std::string& body) {
    HttpReply reply;
    const Curl& api = curl();
    if (!api.error.empty()) {
        reply.error = api.error;
        return reply;
    }
    std::unique_ptr<CURL, CurlDeleter> easy(api.easy_init());
    if (!easy) {
        reply.error = "the HTTP library could not start";
        return reply;
    }
    CURL* c = easy.get();
    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const std::string& h : headers) {
        // The first append creates the list's head and later ones return that same pointer. Hence
        // the old pointer is released before the reset, which would otherwise free the list just
        // extended. When an append fails, `list` still owns what was built so far.
        curl_slist* more = api.slist_append(list.get(), h.c_str());
        if (!more) {
            reply.error = "out of memory";
            return reply;
        }
        (void)list.release();
        list.reset(more);
    }
    Received received;
    char why[CURL_ERROR_SIZE] = "";
    api.easy_setopt(c, CURLOPT_URL, url.c_str());
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its own 3xx status, so the request and its headers are not repeated
    // at another address.
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    api.easy_setopt(c, CURLOPT_TIMEOUT, kRequestSeconds);
    api.easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &received);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, why);
    api.easy_setopt(c, CURLOPT_USERAGENT, "moxyl");
    if (method == "POST") {
        api.easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the bytes, so `body` must outlive the
        // transfer. The explicit size lets it contain zero bytes.
        api.easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode done = api.easy_perform(c);
    // Tested before `done`: the short count from receive makes libcurl report a write error, which
    // would hide the real cause.
    if (received.tooLong) {
        reply.error = "the answer is over " + std::to_string(kMaxReply) + " bytes";
        return reply;
    }
    if (done != CURLE_OK) {
        // The buffer has the more detailed message, when libcurl wrote one.
        reply.error = why[0] ? why : api.easy_strerror(done);
        return reply;
    }
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(received.body);
    return reply;
}
