#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace dravolin {

// The help: a window with a Contents tab and an Index tab beside the page shown, over the help
// pages bundled with the program.
class HelpViewer : public QWidget {
    Q_OBJECT

  public:
    enum class Tab { Contents, Index };

    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the window, raised, at the given tab.
    void ShowAt(Tab tab);
    Tab CurrentTab() const;
    QString CurrentPage() const;

    QTabWidget* Tabs = nullptr;
    QTreeWidget* ContentsList = nullptr;
    QLineEdit* IndexSearch = nullptr;
    QListWidget* IndexList = nullptr;
    QTextBrowser* Page = nullptr;

  private:
    void OpenPage(const QString& page);
};

} // namespace dravolin
