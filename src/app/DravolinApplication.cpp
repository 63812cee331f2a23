/*
 * Turns exceptions that escape event handlers into an error box, so the event loop keeps running.
 * notify wraps Qt's event delivery and hands what it catches to ShowException, which picks the
 * text. The text then goes through showError, a replaceable function, to reach the screen.
 */
#include "app/DravolinApplication.h"

#include <QMessageBox>

#include <new>

namespace dravolin {

std::function<void(const QString&)> DravolinApplication::showError = [](const QString& message) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
};

DravolinApplication::DravolinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("dravolin"));
    // No display name: on X11 Qt would append it to every window's title ("Notice — Dravolin!").
    setApplicationVersion(QStringLiteral(DRAVOLIN_VERSION));
}

QString ErrorBoxText(const QString& message) {
    // The empty test comes first because back() needs at least one character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void DravolinApplication::ShowException(const std::exception& error) {
    // The cast also matches types derived from std::bad_alloc; what() is then ignored in favour of
    // a translated sentence.
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    showError(ErrorBoxText(outOfMemory ? QObject::tr("There is not enough memory for this")
                                       : QString::fromUtf8(error.what())));
}

bool DravolinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

} // namespace dravolin
