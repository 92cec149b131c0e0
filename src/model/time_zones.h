#pragma once
// The time zone names that the console offers wherever a zone is chosen (the business profile and
// the schedule step of a scheduled message). The name is what the operator sees and what is stored
// and sent; there are no display names or offsets. This is a fixed list of its own, not Qt's.
#include <QString>
#include <QStringList>

namespace TimeZones {

// The 413 names, in table order (the drop-down filters them, CCDropDown::matching).
const QStringList& names();

} // namespace TimeZones
