#pragma once

#include <QMetaType>

// Types of the variables of a query.
enum TOracleType { otString, otInteger, otFloat, otDate, otLong, otCLOB, otBLOB, otCursor };

// How a session logs on.
enum class TConnectAs { Normal, SysDBA };
