#pragma once

#include "platform/win/FileError.h"

namespace xbase {

// A table, memo or index file is damaged, or an operation on it is not possible (a field
// that does not exist, a value that does not fit, a table in use by another process).
// The message names the file. Failures of the file system itself are win::FileError.
class DbfError : public win::FileError {
public:
    using win::FileError::FileError;
};

} // namespace xbase
