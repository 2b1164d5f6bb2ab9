#include "lab/page/PageOutletKind.h"

#include "KxsysError.h"
#include "lab/page/PageOptions.h"
#include "lab/page/PageService.h"

namespace kxsys::lab {
namespace {

LabOutletMaker parsePage(const Invocation &invocation) {
    const std::optional<page::ServeSettings> settings = page::serveSettings(invocation);
    if (!settings)
        return {};
    return [settings = *settings](const LabRunContext &context) -> std::unique_ptr<LabOutlet> {
        auto service = std::make_unique<page::PageService>(settings, page::PageServices{});
        try {
            service->start();
        } catch (const std::exception &failure) {
            throw SetupError(failure.what());
        }
        context.err << "kxsys: the lab's page is on " << service->url() << std::endl;
        return service;
    };
}

} // namespace

const LabOutletKind pageOutlet{page::pageOptions, parsePage};

} // namespace kxsys::lab
