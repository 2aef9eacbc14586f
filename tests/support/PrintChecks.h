#pragma once

#include <QFile>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QProcess>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "platform/RecordingCanvas.h"

// Checks of printed output against what a RecordingCanvas kept of it.

// The pages of a PDF file: its page objects; -1 when it is no PDF.
inline int pdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF")) return -1;
    return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
               bytes.count("/Type /Page/") + bytes.count("/Type /Page>"));
}

inline bool inked(QRgb pixel) { return qGray(pixel) < 200; }

// A page drawn at `scale` dots a point, the printable area at `origin` dots: every text the
// recording has for the page shows ink, and no ink lies outside what was recorded there.
inline void checkInkMatches(const QImage& image, const platform::RecordingCanvas& canvas, int page,
                            double scale, QPointF origin) {
    using Drawn = platform::RecordingCanvas::Drawn;
    QList<QRect> boxes;
    for (const Drawn& drawn : canvas.drawn) {
        if (drawn.page != page) continue;
        const QRectF box(origin + drawn.box.topLeft() * scale, drawn.box.size() * scale);
        boxes << box.toAlignedRect().adjusted(-2, -2, 2, 2);
        if (drawn.kind != Drawn::Text || drawn.text.trimmed().isEmpty()) continue;
        bool hasInk = false;
        const QRect inside = box.toAlignedRect().intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom() && !hasInk; ++y)
            for (int x = inside.left(); x <= inside.right() && !hasInk; ++x)
                hasInk = inked(image.pixel(x, y));
        QVERIFY2(hasInk, qPrintable("no ink for " + drawn.text));
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!inked(image.pixel(x, y))) continue;
            const bool recorded = std::any_of(boxes.begin(), boxes.end(),
                                              [&](const QRect& b) { return b.contains(x, y); });
            QVERIFY2(recorded, qPrintable(QString("ink outside the recording at %1,%2 on page %3")
                                              .arg(x)
                                              .arg(y)
                                              .arg(page)));
        }
}

// No text runs into another on the same page.
inline void checkNoOverlap(const platform::RecordingCanvas& canvas) {
    const QList<platform::RecordingCanvas::Drawn> texts = canvas.texts();
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (texts[i].page == texts[j].page)
                QVERIFY2(!texts[i].box.adjusted(0.01, 0.01, -0.01, -0.01).intersects(texts[j].box),
                         qPrintable(texts[i].text + " runs into " + texts[j].text));
}

// Every text lies on its page, give or take `slack` points past the right and bottom edges.
inline void checkOnPage(const platform::RecordingCanvas& canvas, double slack = 0) {
    const QRectF page = QRectF(QPointF(), canvas.pageSize()).adjusted(0, 0, slack, slack);
    for (const platform::RecordingCanvas::Drawn& text : canvas.texts())
        QVERIFY2(page.contains(text.box), qPrintable("off the page: " + text.text));
}

// The PDF's pages rendered by poppler's pdftoppm at `dpi` (files `pagePrefix`-N.png), each
// checked against the recording; the printable area starts at `origin` points. `rendered` stays
// false when no pdftoppm is at hand. With `noOverlap`, no two texts of a page may share area.
inline void checkPdfMatches(const QString& pdf, const QString& pagePrefix, QPointF origin,
                            const platform::RecordingCanvas& canvas, bool& rendered, int dpi = 144,
                            bool noOverlap = true) {
    rendered = false;
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", QString::number(dpi), pdf, pagePrefix});
    if (!render.waitForStarted()) return;
    rendered = true;
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    const double scale = dpi / 72.0;
    for (int page = 1; page <= canvas.pages; ++page) {
        const QImage image(pagePrefix + QString("-%1.png").arg(page));
        QVERIFY(!image.isNull());
        checkInkMatches(image, canvas, page, scale, origin * scale);
        if (QTest::currentTestFailed()) return;
    }
    if (noOverlap) checkNoOverlap(canvas);
}

// The text of a PDF as poppler's pdftotext reads it, each page's lines in reading order with
// the blanks between texts on a line kept as they fall; none when no pdftotext is at hand.
inline std::optional<QString> pdfText(const QString& pdf) {
    QProcess extract;
    extract.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    if (!extract.waitForStarted() || !extract.waitForFinished(60000) || extract.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(extract.readAllStandardOutput());
}

// One word of a PDF as poppler's pdftotext reads it: its page (from 1) and its box in points
// from the page's top left.
struct PdfWord {
    int page = 0;
    QRectF box;
    QString text;
};

// The words of a PDF with their boxes, page by page; none when no pdftotext is at hand.
inline std::optional<QList<PdfWord>> pdfWords(const QString& pdf) {
    QProcess extract;
    extract.start("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, "-"});
    if (!extract.waitForStarted() || !extract.waitForFinished(60000) || extract.exitCode() != 0)
        return std::nullopt;
    const QString page = QString::fromUtf8(extract.readAllStandardOutput());
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    QList<PdfWord> words;
    int pages = 0;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0).startsWith("<page")) {
            ++pages;
            continue;
        }
        QString text = match.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        text.replace("&apos;", "'").replace("&amp;", "&");
        words << PdfWord{
            pages,
            QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                   QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())),
            text};
    }
    return words;
}
