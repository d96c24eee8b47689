// plat_http.h -- one HTTP GET for the panel's version check (libcurl).
//
// The request runs to its end on the caller's thread, bounded by a connect
// timeout and a total timeout, so a server that never answers costs at
// most the total time.
#pragma once
#include <string>

struct PlatHttpRequest {
    const char* url;            // "http://host[:port]/path"
    const char* userAgent;
    const char* accept;         // the Accept header, or null
    int         connectTimeoutMs;
    int         totalTimeoutMs;
    int         maxBytes;       // the body is cut after this many bytes
};

// True when a reply with a status below 400 arrived; *body holds at most
// maxBytes of it and *status the status code (0 when nothing answered).
// False for no connection, a timeout, a transfer error or an error status.
bool Plat_httpGet(const PlatHttpRequest& request, std::string* body, int* status);
