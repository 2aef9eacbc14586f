/*
 * Checks that ScaleFit() shrinks a source to fit a frame, keeping its proportions and never
 * enlarging it, and draws it centred on white, and that ResizeFitImage() does the same into a new
 * 32-bit image. A solid red source over a black frame lets drawnRect() find where the picture
 * landed.
 */
#include <QtTest>

#include "store/ImageMethods.h"

namespace {

QImage solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Where the fitted picture landed: the bounds of every pixel that is not white.
QRect drawnRect(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

class ImageMethodsTest : public QObject {
    Q_OBJECT
private slots:
    void scaleFitShrinksAndCentresOnWhite_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("drawn");

        // The larger ratio sets the scale: 480/240 = 2 gives 240x78, centred at y = (156 - 78) / 2
        // = 39.
        QTest::newRow("twice as wide") << QSize(480, 156) << QRect(0, 39, 240, 78);
        QTest::newRow("twice as tall") << QSize(100, 312) << QRect(95, 0, 50, 156);
        QTest::newRow("smaller, not enlarged") << QSize(120, 78) << QRect(60, 39, 120, 78);
        QTest::newRow("exactly the frame") << QSize(240, 156) << QRect(0, 0, 240, 156);
        // 248 / (248 / 240.0) is a hair below 240: the picture must still touch both sides.
        QTest::newRow("ratio without an exact binary value")
            << QSize(248, 100) << QRect(0, 29, 240, 97);
        // (240 - 101) / 2 = 69.5 becomes 69, so the extra pixel of margin falls on the right.
        QTest::newRow("odd margin drops the half pixel")
            << QSize(101, 50) << QRect(69, 53, 101, 50);
        // 2400/240 = 10 leaves a height of 0.1, yet one row is drawn, at y = (156 - 1) / 2 = 77.
        QTest::newRow("sliver keeps a pixel") << QSize(2400, 1) << QRect(0, 77, 240, 1);
    }
    void scaleFitShrinksAndCentresOnWhite() {
        QFETCH(QSize, source);
        QFETCH(QRect, drawn);
        // Black before: whatever the frame held must be covered by the white ground.
        QImage frame = solid(240, 156, Qt::black);
        ImageMethods::ScaleFit(solid(source.width(), source.height(), Qt::red), frame);
        QCOMPARE(frame.size(), QSize(240, 156));
        QCOMPARE(drawnRect(frame), drawn);
        QCOMPARE(frame.pixel(drawn.center()), qRgb(255, 0, 0));
    }

    void resizeFitImageMakesA32BitFrame() {
        const QImage fitted = ImageMethods::ResizeFitImage(solid(480, 156, Qt::red), 167, 114);
        QCOMPARE(fitted.size(), QSize(167, 114));
        QCOMPARE(fitted.depth(), 32);
        // 480/167 is the larger ratio, so 156 scales to 54 and sits at (114 - 54) / 2 = 30.
        QCOMPARE(drawnRect(fitted), QRect(0, 30, 167, 54));
    }

    void nullSourceChangesNothing() {
        QImage frame = solid(240, 156, Qt::black);
        // A null source leaves the frame as it was, not even whitened.
        ImageMethods::ScaleFit(QImage(), frame);
        QCOMPARE(frame, solid(240, 156, Qt::black));
        QVERIFY(ImageMethods::ResizeFitImage(QImage(), 240, 156).isNull());
    }
};

QTEST_MAIN(ImageMethodsTest)
#include "ImageMethodsTest.moc"
