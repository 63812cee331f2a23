#pragma once

#include <QString>

#include <string>

namespace dravolin {

// A file name's bytes in a QString and back, losslessly: Qt's own conversion turns bytes that
// are not UTF-8 into U+FFFD, and the file can then no longer be found. Here each such byte
// travels as the lone surrogate U+DC80 + its value, which shows as a replacement mark.
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

} // namespace dravolin
