// http_server.h -- a small HTTP server on 127.0.0.1 in a child process of
// the test, answering every request with one fixed reply (or never).
#pragma once
#include <string>
#include <sys/types.h>

struct HttpServer {
    int port = 0;
    pid_t pid = -1;
    std::string requestFile;   // the last request received, for the test to read

    // Answers each request with `status` and `body`; status 0: reads the
    // request and never answers. False when it could not listen.
    bool start(int status, const std::string& body, const std::string& dir);
    ~HttpServer();
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int HttpServer_refusedPort();
