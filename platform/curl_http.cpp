// curl_http.cpp -- the version check's GET on libcurl's easy interface.

#include "plat_http.h"

#include <curl/curl.h>

struct HttpSink {
    std::string* body;
    size_t       maxBytes;
};

// Keeps what fits and swallows the rest, so an endless reply still ends
// at the total timeout rather than filling memory.
static size_t onData(char* data, size_t size, size_t count, void* user) {
    HttpSink* sink = (HttpSink*)user;
    const size_t n = size * count;
    const size_t room = sink->maxBytes > sink->body->size() ? sink->maxBytes - sink->body->size() : 0;
    sink->body->append(data, n < room ? n : room);
    return n;
}

bool Plat_httpGet(const PlatHttpRequest& request, std::string* body, int* status) {
    body->clear();
    *status = 0;
    static bool s_initDone = false;
    if (!s_initDone) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        s_initDone = true;
    }
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    HttpSink sink{body, request.maxBytes > 0 ? (size_t)request.maxBytes : 0};
    curl_slist* headers = nullptr;
    if (request.accept) headers = curl_slist_append(headers, (std::string("Accept: ") + request.accept).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)request.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, (long)request.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");   // cookies kept for the request, none stored
    curl_easy_setopt(curl, CURLOPT_PROXY, "");        // no proxy, whatever the environment says
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    *status = (int)code;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK && code > 0 && code < 400;
}
