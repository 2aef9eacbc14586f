/*
 * Checks how the About window reacts to clicks and keys while it runs modally. ModalAnswer hands
 * the callback the dialog once exec() shows it, and the callback acts on it there. The assertions
 * run only after exec() has returned. An https handler set for the whole run sends every link the
 * window opens into `opened` instead of a browser, so a test can see whether a click opened a
 * page. init() empties that list before each test.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "shell/AboutWin.h"
#include "support/windows/ModalAnswer.h"

class AboutWinTest : public QObject {
    Q_OBJECT
public slots:
    // Stands in for the browser.
    void openUrl(const QUrl& url) { opened << url.toString(); }

private slots:
    // The handler is registered by slot name, so QDesktopServices::openUrl on any https link calls
    // openUrl here; cleanupTestCase takes it off again.
    void initTestCase() { QDesktopServices::setUrlHandler("https", this, "openUrl"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }
    void init() { opened.clear(); }

    // Each row names one way of clicking or pressing, and every one of them must close the window
    // without opening a link.
    void everyClickOnTheWindowClosesIt_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Close button") << "button";
        QTest::newRow("Return key") << "return";
        QTest::newRow("empty background") << "background";
        QTest::newRow("a label") << "label";
        QTest::newRow("the icon") << "icon";
    }
    void everyClickOnTheWindowClosesIt() {
        QFETCH(QString, way);
        bool shown = false;
        ModalAnswer answer([&](QDialog* dialog) {
            auto* win = qobject_cast<aboutwin*>(dialog);
            shown = win != nullptr;
            if (!win) return;
            if (way == "button") QTest::mouseClick(win->PushButton1, Qt::LeftButton);
            if (way == "return") QTest::keyClick(win, Qt::Key_Return);
            // This point is on the window itself rather than on one of its child widgets.
            if (way == "background") QTest::mouseClick(win, Qt::LeftButton, {}, QPoint(10, 200));
            if (way == "label") QTest::mouseClick(win->StaticText3, Qt::LeftButton);
            if (way == "icon") QTest::mouseClick(win->Canvas1, Qt::LeftButton);
        });
        aboutwin::instance().exec();
        QVERIFY(shown);
        // The window must be gone, not just hidden, once exec() has returned.
        QVERIFY(!aboutwin::exists());
        QVERIFY(opened.isEmpty());
    }

    void badgeOpensTheFrameworkPageAndStaysOpen() {
        bool openAfterBadge = false;
        ModalAnswer answer([&](QDialog* dialog) {
            auto* win = qobject_cast<aboutwin*>(dialog);
            if (!win) return;
            QTest::mouseClick(win->Canvas2, Qt::LeftButton);
            // This is read inside the callback while exec() is still running, so it shows whether
            // the badge click left the dialog up.
            openAfterBadge = win->isVisible();
        });
        aboutwin::instance().exec();
        QVERIFY(openAfterBadge);
        QCOMPARE(opened, QStringList{"https://www.qt.io/"});
    }

private:
    QStringList opened;
};

QTEST_MAIN(AboutWinTest)
#include "AboutWinTest.moc"
