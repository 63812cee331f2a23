#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

namespace dravolin {

// The address the Website button opens: the maker's web page.
inline const QUrl kMakerWebPage{QStringLiteral("https://dravolin.example.org/")};

// The About box: the logo, what the program is, its version and copyright, a Close button and
// a Website button that opens the maker's web page and leaves the box open. Created once at start
// and shown modally each time.
class TAboutBox : public QDialog {
    Q_OBJECT

  public:
    // `openUrl` hands an address to the browser.
    explicit TAboutBox(std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);

    void DonateButtonClick(QObject* Sender);

    QLabel* Image1 = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* DonateButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::function<void(const QUrl&)> openUrl_;
};

} // namespace dravolin
