#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace dravolin {

// The title of the main window and of message boxes that have no title of their own.
inline const QString kApplicationTitle = QStringLiteral("Dravolin!");

// The application object. An exception that escapes a command never crosses Qt's event loop:
// it is caught here and its message shown in an error box titled "Dravolin!", and the program
// goes on, as with any other error the user can cause.
class DravolinApplication : public QApplication {
  public:
    DravolinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error the way the application does. Tests replace it to see what the user sees.
    static std::function<void(const QString& message)> showError;
    static void ShowException(const std::exception& error);
};

// The message as shown: a full stop is added when the text does not end in punctuation.
QString ErrorBoxText(const QString& message);

} // namespace dravolin
