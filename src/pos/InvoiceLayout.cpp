#include "pos/InvoiceLayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "platform/PrintCanvas.h"
#include "pos/FittedSize.h"
#include "pos/PageFlow.h"
#include "pos/ReceiptLogo.h"
#include "store/SaleRecord.h"

namespace {

constexpr int kColumnCount = int(std::size(InvoiceLayout::kColumns));
constexpr double kMargin = InvoiceLayout::kMargin;
constexpr double kGap = InvoiceLayout::kColumnGap;
// The column of the names.
constexpr int kDescription = 2;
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

// The headings in bold, each wrapped inside its column.
QList<QStringList> headings(platform::PrintCanvas& canvas, const ReceiptStyle& style,
                            const ColumnPlaces& places) {
    canvas.setFont(style.font, style.size, true);
    QList<QStringList> out;
    for (int c = 0; c < kColumnCount; ++c)
        out << canvas.wrap(QString::fromLatin1(InvoiceLayout::kColumns[c].heading),
                           places.width[c]);
    canvas.setFont(style.font, style.size);
    return out;
}

// The height of the headings' lines.
double headingsHeight(const platform::PrintCanvas& canvas, const QList<QStringList>& wrapped) {
    qsizetype lines = 1;
    for (const QStringList& heading : wrapped) lines = std::max(lines, heading.size());
    return canvas.lineHeight() * double(lines);
}

// The headings drawn at y; their height.
double drawHeadings(platform::PrintCanvas& canvas, const ReceiptStyle& style,
                    const ColumnPlaces& places, double y) {
    const QList<QStringList> wrapped = headings(canvas, style, places);
    canvas.setFont(style.font, style.size, true);
    for (int c = 0; c < kColumnCount; ++c)
        canvas.drawText(places.headingX[c], y, wrapped[c].join(u'\n'));
    canvas.setFont(style.font, style.size);
    return headingsHeight(canvas, wrapped);
}

QString invoiceIdLine(const ReceiptText& receipt) {
    return QStringLiteral("Invoice ID: ") + receipt.receiptId();
}

// An item's cells, column by column.
std::array<QString, kColumnCount> cellsOf(const ReceiptItem& item) {
    return {item.id, SaleRecord::shownQuantity(item.quantity), item.name, item.amount};
}

// What a cell keeps whole on one line: all of it but in the Description column, where a name
// may break between its words.
QStringList wholeOf(int column, const QString& cell) {
    return column == kDescription ? QStringList{} : QStringList{cell};
}

// Where the invoice's columns and totals stand in the style's size.
struct InvoicePlaces {
    ColumnPlaces columns;
    double labelX = 0;
    double valueX = 0;
    double labelRoom = 0;
    double valueRoom = 0;
};

// The totals begin two empty lines below the last item, together on one page where they fit on
// one. At the usual sizes the labels stand kTotalsLabelOffset left of the Total column and the
// values in it; larger type moves the labels further left, so that they end before the values,
// and the values left, so that they end on the page. Where a label and its value cannot share a
// line whole, the value keeps at least half the page and the label wraps in what is left.
InvoicePlaces invoicePlaces(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                            const ReceiptStyle& style) {
    canvas.setFont(style.font, style.size);
    const double pageWidth = canvas.pageSize().width();
    double amountWidth = 0;
    for (const ReceiptItem& item : receipt.items)
        amountWidth = std::max(amountWidth, canvas.textWidth(item.amount));
    InvoicePlaces places;
    places.columns = columnPlaces(canvas, style, pageWidth, amountWidth);

    double labelWidth = 0;
    double valueWidth = 0;
    for (const ReceiptRow& row : receipt.totalsRows()) {
        labelWidth = std::max(labelWidth, canvas.textWidth(row.label));
        valueWidth = std::max(valueWidth, canvas.textWidth(row.value));
    }
    places.valueX = std::max(
        pageWidth / 2, std::min(places.columns.headingX[kColumnCount - 1], pageWidth - valueWidth));
    places.labelX = std::max(0.0, std::min(places.valueX - InvoiceLayout::kTotalsLabelOffset,
                                           places.valueX - InvoiceLayout::kColumnGap - labelWidth));
    places.labelRoom = std::max(places.valueX - InvoiceLayout::kColumnGap - places.labelX, 1.0);
    places.valueRoom = std::max(pageWidth - places.valueX, 1.0);
    return places;
}

// Whether the invoice prints in the style's size on the canvas's paper: every character fits in
// its column, every ID, quantity, amount, the invoice's ID, its date and its time whole on one
// line of its column, and the headings, an empty line and an item's first line fit on a page
// below the margin.
bool fitsThePaper(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                  const ReceiptStyle& style) {
    const InvoicePlaces places = invoicePlaces(canvas, receipt, style);
    const QSizeF page = canvas.pageSize();
    const QList<QStringList> wrapped = headings(canvas, style, places.columns);
    if (headingsHeight(canvas, wrapped) + 2 * canvas.lineHeight() > page.height() - kMargin)
        return false;

    using platform::PrintCanvas;
    canvas.setFont(style.font, style.size, true);
    for (int c = 0; c < kColumnCount; ++c)
        if (!PrintCanvas::fits(
                WidestCharacter(canvas, QString::fromLatin1(InvoiceLayout::kColumns[c].heading)),
                places.columns.width[c]))
            return false;
    canvas.setFont(style.font, style.size);

    std::array<QString, kColumnCount> columns;
    for (const ReceiptItem& item : receipt.items) {
        const std::array<QString, kColumnCount> cells = cellsOf(item);
        for (int c = 0; c < kColumnCount; ++c) {
            columns[c] += cells[c];
            if (!PrintCanvas::fits(canvas.wholeWidth(cells[c], wholeOf(c, cells[c])),
                                   places.columns.width[c]))
                return false;
        }
    }
    for (int c = 0; c < kColumnCount; ++c)
        if (!PrintCanvas::fits(WidestCharacter(canvas, columns[c]), places.columns.width[c]))
            return false;

    const double textWidth = std::max(page.width() - 2 * kMargin, 1.0);
    const QString head =
        receipt.companyName + receipt.companyAddress + invoiceIdLine(receipt) + receipt.dateText();
    return PrintCanvas::fits(WidestCharacter(canvas, head), textWidth) &&
           PrintCanvas::fits(canvas.wholeWidth(invoiceIdLine(receipt), {receipt.receiptId()}),
                             textWidth) &&
           PrintCanvas::fits(canvas.wholeWidth(receipt.dateText(), receipt.dateParts()),
                             textWidth) &&
           RowsFit(canvas, receipt.totalsRows(), places.labelRoom, places.valueRoom,
                   places.labelRoom);
}

}  // namespace

void InvoiceLayout::print(platform::PrintCanvas& canvas, const ReceiptText& receipt,
                          const ReceiptStyle& asked) {
    ReceiptStyle style = asked;
    style.size = FittedSize(asked.size, [&](int size) {
        ReceiptStyle at = asked;
        at.size = size;
        return fitsThePaper(canvas, receipt, at);
    });
    const InvoicePlaces places = invoicePlaces(canvas, receipt, style);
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

    flow.drawLines(kMargin, canvas.wrap(invoiceIdLine(receipt), textWidth, {receipt.receiptId()}) +
                                canvas.wrap(receipt.dateText(), textWidth, receipt.dateParts()));

    // The headings, an empty line and at least the first line of an item stand together; a
    // page the items go on to starts with the headings again.
    const ColumnPlaces& columns = places.columns;
    const double headingsTall = headingsHeight(canvas, headings(canvas, style, columns));
    flow.y += lineHeight;
    flow.keepTogether(headingsTall + 2 * lineHeight);
    flow.pageHead = [&] {
        flow.y += drawHeadings(canvas, style, columns, flow.y) + lineHeight;
        flow.used = true;
    };
    flow.pageHead();
    for (const ReceiptItem& item : receipt.items) {
        const std::array<QString, kColumnCount> cells = cellsOf(item);
        QList<PageFlow::Cell> row;
        for (int c = 0; c < kColumnCount; ++c)
            row.append(
                {columns.textX[c], canvas.wrap(cells[c], columns.width[c], wholeOf(c, cells[c]))});
        flow.drawRow(row);
    }
    flow.pageHead = nullptr;

    QList<QList<PageFlow::Cell>> totals;
    double block = 0;
    for (const ReceiptRow& row : receipt.totalsRows()) {
        totals.append({{places.labelX, canvas.wrap(row.label, places.labelRoom, row.whole)},
                       {places.valueX, canvas.wrap(row.value, places.valueRoom, row.whole)}});
        block += lineHeight *
                 double(std::max(totals.last()[0].lines.size(), totals.last()[1].lines.size()));
    }
    flow.y += 2 * lineHeight;
    flow.keepTogether(block);
    for (const QList<PageFlow::Cell>& row : totals) flow.drawRow(row);
}
