// The page's HTTP server: the page's files, its JSON interface, the event stream and the metrics,
// read-only, on the address --serve names. Runs its connections on threads of its own.
#pragma once

#include "lab/page/PageFeed.h"
#include "lab/page/ServeSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kxsys::lab::page {

// What the page serves from other outlets, when they run.
struct PageServices {
    // The device's history as `kxsys history --json` prints it; throws on failure. Empty: the lab
    // runs without --record, and /api/history answers 404.
    std::function<std::string(const std::optional<std::string> &serial, const std::optional<std::string> &item,
                              const std::optional<std::string> &station)>
        history;
    // The recorder's backlog, for /metrics.
    std::function<std::uint64_t()> recorderBacklog;
};

class PageServer {
public:
    PageServer(const ServeSettings &settings, PageFeed &feed, PageServices services);
    ~PageServer();
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    // Binds and serves on a thread of its own; throws std::runtime_error naming the fault (the
    // password file, the certificate, the address).
    void start();
    // Ends the streams and the connections, and joins the server's threads. Idempotent.
    void stop();
    // The page's address, "http://127.0.0.1:8080/", once started.
    std::string url() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kxsys::lab::page
