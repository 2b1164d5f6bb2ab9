/*
 * Answers the page's HTTP requests through httplib, plain or over TLS. start() makes the server,
 * lets configure() install the limits, the request gate and the routes, binds on the caller's
 * thread and then listens on another. A request passes the gate before a route is chosen; the
 * handlers then take their texts from the feed, the page's assets or the services, on the
 * library's pool threads. An open event stream keeps its pool thread until it ends, so stop()
 * closes the feed before it stops the server. The feed is held by reference and must outlive the
 * server.
 */
#include "lab/page/PageServer.h"

#include "lab/page/JsonText.h"
#include "lab/page/PageAssets.h"
#include "lab/page/RequestGate.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kxsys::lab::page {
namespace {

constexpr size_t kMaxQueryText = 256;        // a station name, an item, a serial
constexpr time_t kReadTimeoutSeconds = 5;    // a request's line and headers, each read
constexpr time_t kWriteTimeoutSeconds = 5;   // a client that takes no bytes for this long is dropped
// A kept-alive connection holds a pool thread while it waits for its next request, so the wait is
// short.
constexpr time_t kKeepAliveSeconds = 2;
constexpr size_t kMaxBody = 1024;            // nothing is ever posted
constexpr size_t kSpareThreads = 16;         // for requests besides the streams
// A closed client is noticed only by writing to it: a comment each second frees its place in two.
constexpr auto kStreamHeartbeat = std::chrono::seconds(1);

// With its charset named the library does not compress it: its compressor at a lab's size (tens of
// megabytes) would take longer than sending it.
void answerJson(httplib::Response &response, int status, std::string body) {
    response.status = status;
    response.set_content(std::move(body), "application/json; charset=utf-8");
}

void answerError(httplib::Response &response, int status, const std::string &message) {
    answerJson(response, status, "{\"error\":" + jsonString(message) + "}\n");
}

// A query parameter, nullopt when absent; empty or too long is a bad request.
std::optional<std::string> queryText(const httplib::Request &request, const char *name, bool &bad) {
    if (!request.has_param(name))
        return std::nullopt;
    // A value that fails the check is still returned, so the caller must look at bad before using
    // it. The flag is set but never cleared, which lets one flag serve several calls: item= gives
    // an empty string and sets it, while no item at all gives nullopt and leaves it alone.
    std::string value = request.get_param_value(name);
    if (value.empty() || value.size() > kMaxQueryText)
        bad = true;
    return value;
}

std::optional<std::string> headerOf(const httplib::Request &request, const char *name) {
    if (!request.has_header(name))
        return std::nullopt;
    return request.get_header_value(name);
}

} // namespace

class PageServer::Impl {
public:
    Impl(const ServeSettings &settings, PageFeed &feed, PageServices services)
        : settings_(settings), feed_(feed), services_(std::move(services)), gate_(settings) {}

    void start();
    void stop();
    std::string url() const;

private:
    void configure();
    void routeFiles();
    void routeApi();
    void routeEvents();

    const ServeSettings settings_;
    PageFeed &feed_;
    const PageServices services_;
    // Read by the pool threads without a lock: its port is set before the listener starts and does
    // not change after that.
    RequestGate gate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    // 0 until start() has bound, then the real port, even when port 0 was asked for.
    int port_ = 0;
};

void PageServer::Impl::configure() {
    httplib::Server &server = *server_;
    // An open stream occupies a pool thread, so there is one for each allowed stream and some to
    // spare: 100 streams make 116 threads. Without the spare ones a full set of streams would
    // leave ordinary requests waiting.
    const size_t threads = settings_.maxStreams + kSpareThreads;
    // The library takes ownership of the pool returned here.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_write_timeout(kWriteTimeoutSeconds, 0);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_payload_max_length(kMaxBody);
    httplib::Headers headers;
    for (size_t i = 0; i < kPageSecurityHeaderCount; ++i)
        headers.emplace(kPageSecurityHeaders[i][0], kPageSecurityHeaders[i][1]);
    server.set_default_headers(headers);
    // Runs before routing: Unhandled lets the request go on to its route, Handled sends the
    // refusal and no route sees the request.
    server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        const auto refusal = gate_.check(request.method, headerOf(request, "Host"), headerOf(request, "Authorization"));
        if (!refusal)
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = refusal->status;
        if (refusal->status == 405)
            response.set_header("Allow", "GET, HEAD");
        // This header makes a browser ask for the user name and password.
        if (refusal->status == 401)
            response.set_header("WWW-Authenticate", "Basic realm=\"lab\", charset=\"UTF-8\"");
        response.set_content(refusal->text, "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_exception_handler([](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
        answerError(response, 500, "the page's server failed on this request");
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        // Errors that already have a body, such as those from answerError or the gate, must keep
        // it; the bare 404 of routeFiles gets the text 404 here.
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", "text/plain; charset=utf-8");
    });
    routeFiles();
    routeApi();
    routeEvents();
}

void PageServer::Impl::routeFiles() {
    // The pattern must match the whole path: / alone, or one lower-case name such as /page.js. A
    // second slash, a digit or a capital in the name does not match.
    server_->Get(R"(/|/[a-z]+\.(js|css|svg))", [](const httplib::Request &request, httplib::Response &response) {
        const PageAsset *asset = findPageAsset(request.path);
        if (!asset) {
            response.status = 404;
            return;
        }
        response.set_content(asset->content.data(), asset->content.size(), std::string(asset->contentType).c_str());
    });
}

void PageServer::Impl::routeApi() {
    server_->Get("/api/lab", [this](const httplib::Request &, httplib::Response &response) {
        answerJson(response, 200, feed_.labJson());
    });
    server_->Get("/api/stations", [this](const httplib::Request &, httplib::Response &response) {
        answerJson(response, 200, feed_.stationsJson());
    });
    server_->Get("/api/device", [this](const httplib::Request &request, httplib::Response &response) {
        bool bad = false;
        const auto station = queryText(request, "station", bad);
        const auto item = queryText(request, "item", bad);
        if (bad || !station || !item)
            return answerError(response, 400, "give station=NAME and item=ITEM");
        const auto device = feed_.deviceJson(*station, *item);
        if (!device)
            return answerError(response, 404, "no such device");
        answerJson(response, 200, *device);
    });
    server_->Get("/api/history", [this](const httplib::Request &request, httplib::Response &response) {
        if (!services_.history)
            return answerError(response, 404, "no history: the lab runs without --record");
        bool bad = false;
        const auto serial = queryText(request, "serial", bad);
        const auto item = queryText(request, "item", bad);
        const auto station = queryText(request, "station", bad);
        if (bad || (!serial && !item))
            return answerError(response, 400, "give serial=S, or item=I (with station=NAME)");
        // Caught here rather than left to the server's exception handler, so that the answer
        // carries the failure's own text.
        try {
            answerJson(response, 200, services_.history(serial, item, station));
        } catch (const std::exception &failure) {
            answerError(response, 500, std::string("the history failed: ") + failure.what());
        }
    });
    server_->Get("/metrics", [this](const httplib::Request &, httplib::Response &response) {
        // Stays empty when there is no recorder to ask, which keeps that case apart from a backlog
        // of 0.
        std::optional<std::uint64_t> backlog;
        if (services_.recorderBacklog)
            backlog = services_.recorderBacklog();
        response.set_content(feed_.metricsText(backlog), "text/plain; version=0.0.4; charset=utf-8");
    });
}

void PageServer::Impl::routeEvents() {
    server_->Get("/api/events", [this](const httplib::Request &, httplib::Response &response) {
        // The provider and the releaser below share ownership of the stream, so it outlives this
        // handler, which returns before the first event is sent.
        std::shared_ptr<EventStream> stream = feed_.subscribe();
        if (!stream) {
            response.set_header("Retry-After", "5");
            return answerError(response, 503, "too many event streams open");
        }
        // The library calls the provider again and again until it returns false. It calls the
        // releaser once the response is finished, whether that went well or not, and there the
        // stream gives back its place.
        response.set_chunked_content_provider(
            "text/event-stream",
            [stream, opened = false](size_t, httplib::DataSink &sink) mutable {
                std::string batch;
                // The first call sends the opening without waiting for an event. Its retry line
                // makes a browser reconnect 1000 ms after a loss, and with a start sequence of 7
                // its event carries {"sequence":7}.
                if (!opened) {
                    opened = true;
                    batch = "retry: 1000\n: open\nevent: start\ndata: {\"sequence\":" +
                            std::to_string(stream->startSequence()) + "}\n\n";
                } else {
                    switch (stream->take(batch, kStreamHeartbeat)) {
                    case EventStream::Next::End: return false;
                    // A line that begins with a colon is a comment to the browser and raises no
                    // event there.
                    case EventStream::Next::Idle: batch = ": alive\n\n"; break;
                    case EventStream::Next::Events: break;
                    }
                }
                // A write that fails returns false, which ends the stream of a client that has
                // gone.
                return sink.write(batch.data(), batch.size());
            },
            [this, stream](bool) { feed_.unsubscribe(stream); });
    });
}

void PageServer::Impl::start() {
    if (!settings_.certFile.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(settings_.certFile.c_str(), settings_.keyFile.c_str());
        // A certificate or key that cannot be loaded does not throw but leaves the server invalid,
        // so this has to be asked before it is used.
        if (!tls->is_valid())
            throw std::runtime_error("cannot serve TLS with " + settings_.certFile + " and " + settings_.keyFile);
        server_ = std::move(tls);
    } else
        server_ = std::make_unique<httplib::Server>();
    configure();
    const std::string &host = settings_.address.host;
    // Either way of binding leaves a port that is not positive when it fails, so one check below
    // covers both.
    if (settings_.address.port == 0)
        port_ = server_->bind_to_any_port(host);
    else
        port_ = server_->bind_to_port(host, settings_.address.port) ? settings_.address.port : -1;
    if (port_ <= 0)
        throw std::runtime_error("cannot serve the page on " + host + ":" + std::to_string(settings_.address.port));
    // Must come before the listener starts: the gate compares the port in a Host header with this
    // one, and with port 0 asked it would otherwise refuse the real port.
    gate_.setPort(port_);
    listener_ = std::thread([this] { server_->listen_after_bind(); });
}

void PageServer::Impl::stop() {
    // Ends the streams first, since their pool threads would otherwise still be busy when the
    // server waits for them. The checks below let this run before start(), after a failed one, or
    // twice.
    feed_.close();
    if (server_)
        server_->stop();
    if (listener_.joinable())
        listener_.join();
}

std::string PageServer::Impl::url() const {
    const std::string &host = settings_.address.host;
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(settings_.certFile.empty() ? "http" : "https") + "://" + shown + ":" + std::to_string(port_) + "/";
}

PageServer::PageServer(const ServeSettings &settings, PageFeed &feed, PageServices services)
    : impl_(std::make_unique<Impl>(settings, feed, std::move(services))) {}

// Destroying a std::thread that is still joinable ends the program, so the listener is joined here
// even if nobody called stop().
PageServer::~PageServer() { stop(); }

void PageServer::start() { impl_->start(); }
void PageServer::stop() { impl_->stop(); }
std::string PageServer::url() const { return impl_->url(); }

} // namespace kxsys::lab::page
