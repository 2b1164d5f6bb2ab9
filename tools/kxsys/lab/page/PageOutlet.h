// The lab's third outlet: hands the model's calls to the page's feed, which the page's server
// serves. Never throws: a failure to keep the page current costs the page, not the lab.
#pragma once

#include "lab/model/LabOutlet.h"
#include "lab/page/PageFeed.h"

namespace kxsys::lab::page {

class PageOutlet final : public LabOutlet {
public:
    explicit PageOutlet(PageFeed &feed) : feed_(feed) {}

    void whole(const LabModel &lab, bool first) override;
    void changed(const LabChange &change, const LabModel &lab) override;
    void connectionLost(const std::string &reason) override;

private:
    PageFeed &feed_;
};

} // namespace kxsys::lab::page
