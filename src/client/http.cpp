#include "client/http.h"

#include <curl/curl.h>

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
    if (r->body.size() + n > kMaxReply) {
        r->tooLong = true;
        return 0;  // ends the transfer
    }
    r->body.append(data, n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

HttpReply httpRequest(const std::string& method, const std::string& url,
                      const std::vector<std::string>& headers, const std::string& body) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    HttpReply reply;
    if (global != CURLE_OK) {
        reply.error = curl_easy_strerror(global);
        return reply;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        reply.error = "the HTTP library could not start";
        return reply;
    }
    CURL* c = curl.get();
    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const std::string& h : headers) {
        curl_slist* more = curl_slist_append(list.get(), h.c_str());
        if (!more) {
            reply.error = "out of memory";
            return reply;
        }
        (void)list.release();
        list.reset(more);
    }
    Received received;
    char why[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kRequestSeconds);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, why);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "moxyl");
    if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode done = curl_easy_perform(c);
    if (received.tooLong) {
        reply.error = "the answer is over " + std::to_string(kMaxReply) + " bytes";
        return reply;
    }
    if (done != CURLE_OK) {
        reply.error = why[0] ? why : curl_easy_strerror(done);
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(received.body);
    return reply;
}
