/*
 * Turns the program's arguments into one action, with the project to open or the option that was
 * not understood. A single pass from left to right sorts each argument into file or option, and
 * help, version or an unknown option ends it at once. Options meant for Qt are stepped over
 * together with their values, so that a value is not taken for the project.
 */
#include "app/CommandLine.h"

namespace dravolin {

namespace {

// The options QApplication takes from the command line itself, with whether a value follows.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"-platform", true},     {"-platformpluginpath", true}, {"-platformtheme", true},
    {"-plugin", true},       {"-qwindowgeometry", true},    {"-geometry", true},
    {"-qwindowicon", true},  {"-qwindowtitle", true},       {"-title", true},
    {"-display", true},      {"-session", true},            {"-style", true},
    {"-stylesheet", true},   {"-reverse", false},           {"-widgetcount", false},
    {"-nograb", false},      {"-dograb", false},            {"-sync", false},
};

const QtOption* FindQtOption(const QString& argument) {
    for (const QtOption& option : kQtOptions) {
        const QLatin1String name(option.name);
        // The table has one dash, but "--style" matches as "-style" does; "-style=fusion" matches
        // through the last test.
        if (argument == name || argument == QLatin1Char('-') + name ||
            (option.takesValue && argument.startsWith(name + QLatin1Char('=')))) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

// `arguments` must come without the program name, which would otherwise be taken as the project.
CommandLine ParseCommandLine(const QStringList& arguments,
                             const std::function<bool(const QString&)>& fileExists) {
    CommandLine line;
    bool onlyFiles = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as a file, and so does an existing file whose name starts with a dash.
        const bool isOption = !onlyFiles && argument.size() > 1 &&
                              argument.startsWith(QLatin1Char('-')) && !fileExists(argument);
        if (!isOption) {
            // The first file wins; later ones are ignored.
            if (line.project.isNull()) {
                line.project = argument;
            }
        } else if (argument == QLatin1String("--")) {
            onlyFiles = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
                   argument == QLatin1String("--help-all")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (const QtOption* qt = FindQtOption(argument)) {
            // In "-style fusion a.dvl" this skips "fusion", so a.dvl becomes the project.
            // "-style=fusion" carries its own value and skips nothing. If the value is missing at
            // the end, the loop simply finishes.
            if (qt->takesValue && !argument.contains(QLatin1Char('='))) {
                ++i;
            }
        } else {
            line.action = CommandLine::Action::Usage;
            line.unknownOption = argument;
            return line;
        }
    }
    return line;
}

QString UsageLine(const QString& unknownOption) {
    return QStringLiteral("dravolin: unknown option %1; usage: dravolin [--help] [--version] [--] "
                          "[PROJECT.dvl]")
        .arg(unknownOption);
}

} // namespace dravolin
