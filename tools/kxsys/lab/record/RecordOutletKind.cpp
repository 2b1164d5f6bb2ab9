#include "lab/record/RecordOutletKind.h"

#include "KxsysError.h"
#include "lab/record/RecordOptions.h"

#ifndef KXSYS_NO_RECORD
#include "lab/record/Recorder.h"

#include <mutex>
#endif

namespace kxsys::lab::record {
namespace {

LabOutletMaker parseRecord(const Invocation &invocation) {
    const std::optional<RecordOptions> options = recordOptions(invocation);
    if (!options)
        return {};
#ifdef KXSYS_NO_RECORD
    throw UsageError("--record: not in this build");
#else
    return [options = *options](const LabRunContext &context) -> std::unique_ptr<LabOutlet> {
        std::ostream &err = context.err;
        auto say = [&err](const std::string &line) {
            static std::mutex oneLineAtATime;
            std::lock_guard<std::mutex> lock(oneLineAtATime);
            err << line << std::endl;
        };
        try {
            return std::make_unique<Recorder>(options, context.root, say);
        } catch (const std::exception &error) {
            throw SetupError(error.what()); // a refusal, a wrong DB, a database out of reach: one line
        }
    };
#endif
}

} // namespace

const LabOutletKind recordOutlet{recordOptionList, parseRecord};

} // namespace kxsys::lab::record
