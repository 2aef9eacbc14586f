/*
 * Builds the About dialog at fixed pixel positions from centered labels, two pictures painted in
 * code and shown in label canvases, and a default Close button. Clicks take two ways: a press on
 * the dialog itself goes through mousePressEvent to Event_MouseDown, which closes it, while
 * presses on the badge are caught by the event filter on Canvas2, which opens a web page and
 * consumes the press. Closing always deletes the dialog.
 */
#include "shell/AboutWin.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace {

// The object name matches the member that keeps the pointer.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A picture is never a tab stop; the image becomes a pixmap once, here.
QLabel* makeCanvas(QWidget* parent, const char* name, const QImage& backdrop, QRect geometry) {
    auto* canvas = new QLabel(parent);
    canvas->setObjectName(QLatin1String(name));
    canvas->setGeometry(geometry);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setPixmap(QPixmap::fromImage(backdrop));
    return canvas;
}

// The application icon, drawn here so the program ships no picture files of its own.
QImage appIcon() {
    // The transparent fill keeps the corners outside the rounded square see-through; the 120-pixel
    // square starts at 4, leaving a 4-pixel margin on each side of the 128-pixel image.
    QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 170));
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
    QFont font(QStringLiteral("Times"));
    font.setPixelSize(88);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(icon.rect(), Qt::AlignCenter, QStringLiteral("Q"));
    return icon;
}

// The badge is exactly Canvas2's 146 by 20 size, so the pixmap fills the label unscaled.
QImage frameworkBadge() {
    QImage badge(146, 20, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(65, 205, 82));
    p.drawRoundedRect(QRectF(0, 0, 146, 20), 4, 4);
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(badge.rect(), Qt::AlignCenter, QStringLiteral("Built with Qt"));
    return badge;
}

}  // namespace

// With CustomizeWindowHint, only the title bar and close button are shown; there are no minimize
// or maximize buttons.
aboutwin::aboutwin()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    // Every way of closing deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Quorvel"));
    setFixedSize(300, 330);
    // The window is filled white behind the labels and pictures.
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(white);
    setAutoFillBackground(true);

    StaticText1 = makeLabel(this, "StaticText1", QStringLiteral("\u00A9 2025 Quorvel Authors"),
                            QRect(69, 275, 163, 20));
    StaticText2 = makeLabel(this, "StaticText2", QStringLiteral("Developed by the Quorvel team"),
                            QRect(52, 253, 197, 20));

    // Sizes in pixels: the layout was drawn at 72 dots per inch, where a point is a pixel.
    StaticText3 = makeLabel(this, "StaticText3", QStringLiteral("Quorvel"), QRect(20, 10, 260, 35));
    StaticText3->setWordWrap(true);
    QFont title(QStringLiteral("Times"));
    title.setPixelSize(32);
    StaticText3->setFont(title);

    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(106, 221, 88, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &aboutwin::PushButton1_Action);

    // Centered in the 300-pixel width: (300 - 128) / 2 = 86 for the icon, (300 - 146) / 2 = 77 for
    // the badge, as (300 - 88) / 2 = 106 for the button.
    Canvas1 = makeCanvas(this, "Canvas1", appIcon(), QRect(86, 76, 128, 128));
    Canvas2 = makeCanvas(this, "Canvas2", frameworkBadge(), QRect(77, 303, 146, 20));
    Canvas2->setCursor(Qt::PointingHandCursor);
    // The filter lets eventFilter see the badge's presses before the label does.
    Canvas2->installEventFilter(this);

    StaticText4 = makeLabel(this, "StaticText4", QStringLiteral("1.5.1"), QRect(100, 40, 100, 34));
    StaticText4->setWordWrap(true);
    // The version keeps the dialog's own font family, unlike the title's Times; only the size
    // changes.
    QFont version = font();
    version.setPixelSize(24);
    StaticText4->setFont(version);
}

void aboutwin::PushButton1_Action() { close(); }

bool aboutwin::Canvas2_MouseDown(int, int) {
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.qt.io/")));
    return false;
}

// Labels and the icon take no clicks, so a click on them reaches the window and closes it too.
bool aboutwin::Event_MouseDown(int, int) {
    close();
    return false;
}

// The position is in the dialog's coordinates; Event_MouseDown ignores it.
void aboutwin::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    Event_MouseDown(at.x(), at.y());
}

// The badge keeps its click, so opening the page leaves the window open.
bool aboutwin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Canvas2 && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        Canvas2_MouseDown(at.x(), at.y());
        // Consuming the press keeps it from reaching the dialog, so the window stays open.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
