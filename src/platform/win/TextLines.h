#pragma once
#include <QStringView>
#include <functional>

namespace win {

// Hands each line of the text to take, cut at CR LF, LF or CR as splitLines() cuts them,
// without copying the text; a final line break adds no empty line. Stops at the first line
// take refuses, and then answers false.
bool forEachLine(QStringView text, const std::function<bool(QStringView)> &take);

} // namespace win
