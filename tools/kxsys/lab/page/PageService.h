// The page as `kxsys lab --serve` runs it: the feed, the outlet the lab model attaches and the
// server, started together and stopped together.
#pragma once

#include "lab/page/PageFeed.h"
#include "lab/page/PageOutlet.h"
#include "lab/page/PageServer.h"
#include "lab/page/ServeSettings.h"

#include <string>

namespace kxsys::lab::page {

class PageService {
public:
    PageService(const ServeSettings &settings, PageServices services)
        : feed_(settings.maxStreams, settings.streamQueue), outlet_(feed_), server_(settings, feed_, std::move(services)) {}

    // Throws std::runtime_error naming the fault (the address, the certificate, the password file).
    void start() { server_.start(); }
    void stop() { server_.stop(); }
    std::string url() const { return server_.url(); }
    LabOutlet &outlet() { return outlet_; }

private:
    PageFeed feed_;
    PageOutlet outlet_;
    PageServer server_;
};

} // namespace kxsys::lab::page
