/*
 * Turns the command line into a maker of the lab's page outlet. parsePage reads the options at
 * once, so that a wrong one fails before anything is served, and returns an empty maker when no
 * page is asked for. Otherwise the maker carries the settings and services with it, and builds and
 * starts the PageService only when it is called.
 */
#include "lab/page/PageOutletKind.h"

#include "KxsysError.h"
#include "lab/page/PageOptions.h"
#include "lab/page/PageService.h"
#include "lab/record/HistoryQuery.h"
#include "lab/record/RecordOptions.h"

namespace kxsys::lab {
namespace {

// With --record, the page's device panels read the recorder's database through the history's own
// queries; without it /api/history answers that there is no history.
page::PageServices pageServices(const Invocation &invocation) {
    page::PageServices services;
    if (const std::optional<record::RecordOptions> record = record::recordOptions(invocation))
        services.history = [database = record->database](const std::optional<std::string> &serial,
                                                         const std::optional<std::string> &item,
                                                         const std::optional<std::string> &station) {
            return record::historyJsonForDevice(database, serial, item, station);
        };
    return services;
}

LabOutletMaker parsePage(const Invocation &invocation) {
    const std::optional<page::ServeSettings> settings = page::serveSettings(invocation);
    if (!settings)
        return {};
    // Both are captured by value, because the maker is called after this function's locals are
    // gone.
    return [settings = *settings, services = pageServices(invocation)](
               const LabRunContext &context) -> std::unique_ptr<LabOutlet> {
        auto service = std::make_unique<page::PageService>(settings, services);
        try {
            service->start();
        } catch (const std::exception &failure) {
            throw SetupError(failure.what());
        }
        // Only after start() does the URL hold the port that was really bound.
        context.err << "kxsys: the lab's page is on " << service->url() << std::endl;
        return service;
    };
}

} // namespace

const LabOutletKind pageOutlet{page::pageOptions, parsePage};

} // namespace kxsys::lab
