#pragma once
// The event types of the maintenance events of tables and queries. Tables and queries
// store handlers for them in their forms, but nothing in this system runs a repair,
// upgrade or restructure that would fire them.
#include <cstdint>
#include <string>

#include "classlib/core/event.h"

namespace classlib {
class TObject;
}

namespace vellum {

// Sender, the current record and the percentage done.
using TProgressEvent = classlib::TEvent<classlib::TObject*, std::int32_t, std::uint16_t>;
// Sender and one line of the log.
using TLogEvent = classlib::TEvent<classlib::TObject*, const std::string&>;
// Sender, the stage of the upgrade, the current record and the percentage done.
using TUpgradeProgressEvent = classlib::TEvent<classlib::TObject*, std::int32_t, std::int32_t, std::uint16_t>;
// Sender, the cause, the field or index name; continue and stop-asking answers.
using TDataLostEvent = classlib::TEvent<classlib::TObject*, std::int32_t, const std::string&, bool&, bool&>;

}  // namespace vellum
