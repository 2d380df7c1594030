#pragma once

namespace win {

// Local times of the process: the C library reads the zone once when TZ names it, but without
// TZ it looks /etc/localtime up again for every date it converts (every date of a query's
// rows). When TZ is not set and that file exists, names it in TZ: the same zone, read once.
void readLocalTimeZoneOnce();

} // namespace win
