/*
 * Lays out a fixed-size dialog by pixel positions, without layouts, and wires its two buttons.
 * Close accepts the dialog, while Website hands the address to the function given at construction
 * and leaves the dialog open. Because one dialog can be shown many times, position and focus are
 * set again on each show and not in the constructor.
 */
#include "about/About.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace dravolin {

namespace {

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    // No layout sizes the label, so it must take the size of its text here.
    label->adjustSize();
    return label;
}

} // namespace

TAboutBox::TAboutBox(std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      openUrl_(std::move(openUrl)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About Dravolin!"));
    setFixedSize(235, 165);
    // Set before the labels are made: they inherit this font, and PlaceLabel measures their text
    // with it.
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Larger than the 235 by 165 window, so the right and bottom edges of the raised frame are cut
    // off.
    panel->setGeometry(0, 0, 441, 217);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);

    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 16, 185, 73);
    Image1->setPixmap(QPixmap(QStringLiteral(":/about/logo.svg")));
    Image1->setAccessibleName(tr("Dravolin! logo"));
    ProductName = PlaceLabel(panel, "ProductName", tr("Photo line drawings"), {16, 104});
    Version = PlaceLabel(panel, "Version", tr("Version 1.0"), {16, 120});
    Copyright = PlaceLabel(panel, "Copyright", tr("© 2026 Dravolin!"), {16, 136});

    // The buttons lie on the window, above the panel; Tab goes from Close to Website.
    OKButton = new QPushButton(tr("Close"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(152, 128, 65, 20);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    DonateButton = new QPushButton(tr("Website"), this);
    DonateButton->setObjectName(QStringLiteral("DonateButton"));
    DonateButton->setGeometry(152, 104, 65, 17);
    QFont small = font;
    small.setPixelSize(8);
    DonateButton->setFont(small);
    // Keeps Website from becoming the default button when it gets the focus; Close stays the
    // default.
    DonateButton->setAutoDefault(false);
    connect(DonateButton, &QPushButton::clicked, this, [this] { DonateButtonClick(DonateButton); });
    setTabOrder(OKButton, DonateButton);
}

// `openUrl_` must hold a function: calling an empty std::function throws.
void TAboutBox::DonateButtonClick(QObject*) { openUrl_(kMakerWebPage); }

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With an available area of 1920 by 1040 at the origin, the centres are (959, 519) and (117,
    // 82), so the box goes to (842, 437). Without a screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    OKButton->setFocus(Qt::OtherFocusReason);
}

} // namespace dravolin
