#include "pos/InvoiceLayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "platform/PrintCanvas.h"
#include "pos/PageFlow.h"
#include "pos/ReceiptLogo.h"
#include "store/SaleRecord.h"

namespace {

constexpr int kColumnCount = int(std::size(InvoiceLayout::kColumns));
constexpr double kMargin = InvoiceLayout::kMargin;
constexpr double kGap = InvoiceLayout::kColumnGap;
// How the room of a page narrower than the usual places goes to the columns beyond what each
// needs: as those places share it out, each column the room up to the next one's heading, the
// last a share of its own.
constexpr double kLastColumnShare = 140;
constexpr std::array<double, kColumnCount> columnShares() {
    std::array<double, kColumnCount> share{};
    for (int c = 0; c + 1 < kColumnCount; ++c)
        share[c] = InvoiceLayout::kColumns[c + 1].headingX - InvoiceLayout::kColumns[c].headingX;
    share[kColumnCount - 1] = kLastColumnShare;
    return share;
}
constexpr std::array<double, kColumnCount> kColumnShare = columnShares();

// Where the columns stand on this page: each heading's left edge, its text's left edge, and
// the width its heading and its text may take before the next column.
struct ColumnPlaces {
    double headingX[kColumnCount] = {};
    double textX[kColumnCount] = {};
    double width[kColumnCount] = {};
};

// The usual places while every heading fits whole before the next one and the widest amount
// fits in the Total column on the page; otherwise the columns share the page from the margin,
// each first given what its heading (and the Total column its widest amount) needs.
ColumnPlaces columnPlaces(platform::PrintCanvas& canvas, const ReceiptStyle& style,
                          double pageWidth, double widestAmount) {
    double heading[kColumnCount];
    canvas.setFont(style.font, style.size, true);
    for (int c = 0; c < kColumnCount; ++c)
        heading[c] = canvas.textWidth(QString::fromLatin1(InvoiceLayout::kColumns[c].heading));
    canvas.setFont(style.font, style.size);

    ColumnPlaces places;
    bool usual = true;
    for (int c = 0; c < kColumnCount; ++c) {
        const InvoiceLayout::Column& column = InvoiceLayout::kColumns[c];
        const double end =
            c + 1 < kColumnCount ? InvoiceLayout::kColumns[c + 1].headingX : pageWidth;
        const double text =
            c + 1 < kColumnCount ? 0 : column.textX - column.headingX + widestAmount;
        usual = usual && std::max(heading[c], text) + kGap <= end - column.headingX;
        places.headingX[c] = column.headingX;
        places.textX[c] = column.textX;
        places.width[c] = std::max(end - column.textX - kGap, 1.0);
    }
    if (usual) return places;

    double need[kColumnCount];
    double needed = 0;
    double shares = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        need[c] = std::max(heading[c], c + 1 < kColumnCount ? 0.0 : widestAmount) + kGap;
        needed += need[c];
        shares += kColumnShare[c];
    }
    const double room = std::max(pageWidth - kMargin, 1.0);
    // With less room than the headings need, the Total column still takes what its amounts
    // need, so that no amount breaks; the others get their part of what is left and wrap
    // inside it.
    const int last = kColumnCount - 1;
    const bool amountsWhole = needed > room && need[last] < room;
    const double shared = amountsWhole ? room - need[last] : room;
    const double sharedNeed = amountsWhole ? needed - need[last] : needed;
    double x = kMargin;
    for (int c = 0; c < kColumnCount; ++c) {
        double width = need[c] * shared / sharedNeed;
        if (needed <= room)
            width = need[c] + (room - needed) * kColumnShare[c] / shares;
        else if (amountsWhole && c == last)
            width = need[c];
        places.headingX[c] = x;
        places.textX[c] = x;
        places.width[c] = std::max(width - kGap, 1.0);
        x += width;
    }
    return places;
}

// The widest run of text between blanks and line ends.
double widestWord(const platform::PrintCanvas& canvas, const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    double widest = 0;
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, canvas.textWidth(word));
    return widest;
}

// The headings, each wrapped inside its column; their height.
double drawHeadings(platform::PrintCanvas& canvas, const ReceiptStyle& style,
                    const ColumnPlaces& places, double y) {
    canvas.setFont(style.font, style.size, true);
    qsizetype lines = 1;
    for (int c = 0; c < kColumnCount; ++c) {
        const QStringList heading =
            canvas.wrap(QString::fromLatin1(InvoiceLayout::kColumns[c].heading), places.width[c]);
        canvas.drawText(places.headingX[c], y, heading.join(u'\n'));
        lines = std::max(lines, heading.size());
    }
    canvas.setFont(style.font, style.size);
    return canvas.lineHeight() * double(lines);
}

}  // namespace

void InvoiceLayout::print(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                          const ReceiptStyle& style) {
    canvas.setFont(style.font, style.size);
    const double lineHeight = canvas.lineHeight();
    const QSizeF page = canvas.pageSize();
    const double textWidth = std::max(page.width() - 2 * kMargin, 1.0);
    PageFlow flow(canvas, lineHeight, kMargin);

    // The logo keeps the margins and leaves room below it for the invoice's ID and date.
    const QImage logo =
        ReceiptLogo(style.logo, QSizeF(textWidth, page.height() - 2 * kMargin - 3 * lineHeight));
    canvas.drawPicture(logo, kMargin, kMargin);
    flow.used = true;

    // The company stands beside the logo, centred on its height, where the room there holds
    // every word whole and the head still fits on the page; otherwise below the logo, across
    // the page.
    const QString companyText = receipt.companyName + u'\n' + receipt.companyAddress;
    const double companyX = logo.width() + 25 + kMargin;
    const double besideWidth = page.width() - companyX - kMargin;
    QStringList company;
    if (besideWidth >= widestWord(canvas, companyText))
        company = canvas.wrap(companyText, besideWidth);
    const double companyHeight = lineHeight * double(company.size());
    const double headingY =
        std::floor(std::max(double(logo.height()), companyHeight) + lineHeight + kMargin);
    if (!company.isEmpty() && headingY + 2 * lineHeight <= page.height()) {
        const double companyY = std::max(
            0.0, std::floor(kMargin + (logo.height() / 2.0 - companyHeight / 2.0) + lineHeight));
        canvas.drawText(companyX, companyY, company.join(u'\n'));
        flow.y = headingY;
    } else {
        flow.y = kMargin + logo.height() + lineHeight;
        flow.drawLines(kMargin, canvas.wrap(companyText, textWidth));
        flow.y += lineHeight;
    }

    flow.drawLines(kMargin,
                   canvas.wrap(QStringLiteral("Invoice ID: ") + receipt.receiptId(), textWidth) +
                       canvas.wrap(receipt.dateText(), textWidth));

    const QList<ReceiptRow> totals = receipt.totalsRows();
    double amountWidth = 0;
    for (const ReceiptItem& item : receipt.items)
        amountWidth = std::max(amountWidth, canvas.textWidth(item.amount));
    const ColumnPlaces places = columnPlaces(canvas, style, page.width(), amountWidth);

    // The headings, an empty line and at least the first line of an item stand together.
    flow.y += lineHeight;
    const double headingsAt = flow.place(3 * lineHeight);
    flow.y = headingsAt + drawHeadings(canvas, style, places, headingsAt) + lineHeight;
    for (const ReceiptItem& item : receipt.items) {
        const QString cells[kColumnCount] = {item.id, SaleRecord::shownQuantity(item.quantity),
                                             item.name, item.amount};
        QStringList wrapped[kColumnCount];
        qsizetype lines = 1;
        for (int c = 0; c < kColumnCount; ++c) {
            wrapped[c] = canvas.wrap(cells[c], places.width[c]);
            lines = std::max(lines, wrapped[c].size());
        }
        const double height = lineHeight * double(lines);
        // An item that does not fit starts the next page, below the headings again.
        if (flow.y + height > page.height()) {
            flow.breakPage();
            const double at = flow.place(0);
            flow.y = at + drawHeadings(canvas, style, places, at) + lineHeight;
        }
        for (int c = 0; c < kColumnCount; ++c)
            if (!cells[c].isEmpty())
                canvas.drawText(places.textX[c], flow.y, wrapped[c].join(u'\n'));
        flow.y += height;
    }

    // The totals begin two empty lines below the last item, together on one page where they
    // fit on one. At the usual sizes the labels stand kTotalsLabelOffset left of the Total
    // column and the values in it; larger type moves the labels further left, so that they end
    // before the values, and the values left, so that they end on the page. Where a label and
    // its value cannot share a line whole, the value keeps at least half the page and the
    // label wraps in what is left.
    double labelWidth = 0;
    double valueWidth = 0;
    for (const ReceiptRow& row : totals) {
        labelWidth = std::max(labelWidth, canvas.textWidth(row.label));
        valueWidth = std::max(valueWidth, canvas.textWidth(row.value));
    }
    const double valueX = std::max(
        page.width() / 2, std::min(places.headingX[kColumnCount - 1], page.width() - valueWidth));
    const double labelX =
        std::max(0.0, std::min(valueX - kTotalsLabelOffset, valueX - kColumnGap - labelWidth));
    // A hair over the room, so that a text measured to fill it exactly is not broken by the
    // rounding of the subtraction.
    constexpr double kHair = 1e-6;
    const double labelRoom = std::max(valueX - kColumnGap - labelX, 1.0) + kHair;
    const double valueRoom = std::max(page.width() - valueX, 1.0) + kHair;
    QList<QStringList> labels;
    QList<QStringList> values;
    QList<double> heights;
    double block = 0;
    for (const ReceiptRow& row : totals) {
        labels << canvas.wrap(row.label, labelRoom);
        values << canvas.wrap(row.value, valueRoom);
        heights << lineHeight * double(std::max(labels.last().size(), values.last().size()));
        block += heights.last();
    }
    flow.y += 2 * lineHeight;
    if (flow.y + block > page.height()) flow.breakPage();
    for (qsizetype i = 0; i < totals.size(); ++i) {
        const double at = flow.place(heights[i]);
        if (!totals[i].label.isEmpty()) canvas.drawText(labelX, at, labels[i].join(u'\n'));
        if (!totals[i].value.isEmpty()) canvas.drawText(valueX, at, values[i].join(u'\n'));
        flow.y = at + heights[i];
    }
}
