// One HTTP request to a board and its answer, through libcurl: http and https only, no
// redirects followed, a time limit on each request and a size limit on each answer.
#pragma once

#include <string>
#include <vector>

struct HttpReply {
    long status = 0;    // 0: no answer, and `error` says why
    std::string body;
    std::string error;
};

// `method` ("GET" or "POST") of `url` with `headers` ("Name: value") and, for a POST, `body`.
HttpReply httpRequest(const std::string& method, const std::string& url,
                      const std::vector<std::string>& headers, const std::string& body);
