// The first outlet: the lab on the terminal. Without --watch it prints the lab once it is whole
// (a table, CSV or JSON) and is done; with --watch it prints a "watching" line, then each change
// that passes --where as it comes, and a "stopped" line at the end.
#pragma once

#include "lab/LabOutletKind.h"
#include "lab/view/LabOutput.h"
#include "lab/view/TerminalOptions.h"

#include <ostream>
#include <string>

namespace kxsys::lab {

class TerminalOutlet final : public LabOutlet {
public:
    TerminalOutlet(const TerminalOptions &options, std::string broker, std::ostream &out);

    void whole(const LabModel &lab, bool first) override;
    void changed(const LabChange &change, const LabModel &lab) override;
    bool finishedWhenWhole() const override { return !options_.watch; }
    bool readsProperties() const override { return !options_.where.empty(); } // for the conditions
    void stopped() override;

private:
    void printLab(const LabModel &lab);
    void printWatching();
    void show(ShownChange::Kind kind, const LabChange &change, const LabDeviceLine *line);

    const TerminalOptions options_;
    const LabSelection selection_;
    const std::string broker_;
    std::ostream &out_;
};

// The terminal's options and its making, for `kxsys lab`: always attached.
extern const LabOutletKind terminalOutlet;

} // namespace kxsys::lab
