/*
 * Forks a child that answers connections one after another on a loopback port, while the test
 * keeps the port and the pid. Each request is saved to a file before its reply is sent, so a
 * client that has its answer can already read what it asked. The destructor ends the child.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

static sockaddr_in loopback() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// The child: one request at a time, each answered the same way.
[[noreturn]] static void serve(int fd, int status, const std::string& body, const std::string& requestFile) {
    for (;;) {
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0) _exit(0);
        std::string request;
        char buf[2048];
        // One read may bring just part of a request, so reading goes on until the blank line that
        // ends the headers; a body after it is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, (size_t)n);
        }
        if (FILE* f = fopen(requestFile.c_str(), "w")) {
            fputs(request.c_str(), f);
            fclose(f);
        }
        // The connection stays open and silent here, so the client runs into its own timeout.
        if (status == 0) pause();
        const std::string reply = "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\n" +
                                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        const ssize_t sent = write(c, reply.data(), reply.size());
        (void)sent;
        close(c);
    }
}

bool HttpServer::start(int status, const std::string& body, const std::string& dir) {
    requestFile = dir + "/request.txt";
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback();
    // The port in addr is 0, so the kernel picks a free one and getsockname reports it. Listening
    // starts before the fork, so a client can connect before the child reaches accept.
    if (fd < 0 || bind(fd, (sockaddr*)&addr, sizeof addr) != 0 || listen(fd, 4) != 0) return false;
    socklen_t len = sizeof addr;
    getsockname(fd, (sockaddr*)&addr, &len);
    port = ntohs(addr.sin_port);
    pid = fork();
    if (pid == 0) serve(fd, status, body, requestFile);
    close(fd);
    return pid > 0;
}

HttpServer::~HttpServer() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int HttpServer_refusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback();
    bind(fd, (sockaddr*)&addr, sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, (sockaddr*)&addr, &len);
    close(fd);
    return ntohs(addr.sin_port);
}
