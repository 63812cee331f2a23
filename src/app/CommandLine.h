#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace dravolin {

// What the arguments after the program's name ask for.
struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    QString project;       // the first file named, for Run; may be empty
    QString unknownOption; // for Usage
};

// Reads the arguments. "--" ends the options; an argument that names an existing file is a file
// even when it begins with "-"; Qt's own options (-platform X, -style X …) are let through for
// the application object; any other option is unknown.
CommandLine ParseCommandLine(const QStringList& arguments,
                             const std::function<bool(const QString&)>& fileExists);

// The one line printed on stderr for an unknown option.
QString UsageLine(const QString& unknownOption);

} // namespace dravolin
