// The page as `kxsys lab --serve` attaches it: an outlet that holds the feed, the outlet proper and
// the server, started together and stopped with the run.
#pragma once

#include "lab/model/LabOutlet.h"
#include "lab/page/PageFeed.h"
#include "lab/page/PageOutlet.h"
#include "lab/page/PageServer.h"
#include "lab/page/ServeSettings.h"

#include <string>

namespace kxsys::lab::page {

class PageService final : public LabOutlet {
public:
    PageService(const ServeSettings &settings, PageServices services)
        : feed_(settings.maxStreams, settings.streamQueue), outlet_(feed_), server_(settings, feed_, std::move(services)) {}

    // Throws std::runtime_error naming the fault (the address, the certificate, the password file).
    void start() { server_.start(); }
    std::string url() const { return server_.url(); }

    void whole(const LabModel &lab, bool first) override { outlet_.whole(lab, first); }
    void changed(const LabChange &change, const LabModel &lab) override { outlet_.changed(change, lab); }
    void connectionLost(const std::string &reason) override { outlet_.connectionLost(reason); }
    void stopped() override { server_.stop(); }

private:
    PageFeed feed_;
    PageOutlet outlet_;
    PageServer server_;
};

} // namespace kxsys::lab::page
