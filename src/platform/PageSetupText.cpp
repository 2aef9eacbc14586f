/*
 * Writes a page setup as a header line and then key=value lines for the printer name, page size,
 * orientation, layout units and margins, and reads such text back into a PageSetupText. text and
 * read share the header and the field keys, so a change to one must be matched in the other. read
 * refuses the whole text on a wrong header, a line without "=", or any number or enum value out of
 * range.
 */
#include "platform/PageSetupText.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QStringList>
#include <cmath>

namespace platform {

namespace {

const QString kHeader = QStringLiteral("PageSetup 1");

QString number(double value) { return QString::number(value, 'g', 17); }

// Reads "a,b,c" as exactly `count` numbers within a page's reach. Qt turns sizes and margins
// into whole points, so "nan", "inf" or an astronomic size would make an undefined conversion.
bool readNumbers(const QString& text, int count, QList<double>& out) {
    constexpr double kReach = 1e6;  // a million of any unit is far beyond any paper
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count) return false;
    out.clear();
    for (const QString& part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::abs(value) > kReach) return false;
        out.append(value);
    }
    return true;
}

}  // namespace

// The size is saved as its definition size plus the unit it was defined in, so a custom size keeps
// its own numbers. The enums are saved as their integer values.
QString PageSetupText::text() const {
    const QPageSize size = layout.pageSize();
    const QSizeF definition = size.definitionSize();
    const QMarginsF margins = layout.margins();
    return QStringList{
        kHeader,
        QStringLiteral("printer=") + printerName,
        QStringLiteral("size=") + number(definition.width()) + ',' + number(definition.height()) +
            ',' + QString::number(int(size.definitionUnits())),
        QStringLiteral("orientation=") + QString::number(int(layout.orientation())),
        QStringLiteral("units=") + QString::number(int(layout.units())),
        QStringLiteral("margins=") + number(margins.left()) + ',' + number(margins.top()) + ',' +
            number(margins.right()) + ',' + number(margins.bottom()),
    }
        .join(QLatin1Char('\n'));
}

// A trailing newline leaves an empty last line with no "=", so the text is refused. A repeated key
// keeps its last value. A missing key reads as "", which fails readNumbers or toInt; only the
// printer may be absent.
std::optional<PageSetupText> PageSetupText::read(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first() != kHeader) return std::nullopt;
    QHash<QString, QString> fields;
    for (const QString& line : lines.mid(1)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) return std::nullopt;
        fields.insert(line.left(equals), line.mid(equals + 1));
    }
    QList<double> size;
    QList<double> margins;
    bool orientationOk = false;
    bool unitsOk = false;
    const int orientation = fields.value(QStringLiteral("orientation")).toInt(&orientationOk);
    const int units = fields.value(QStringLiteral("units")).toInt(&unitsOk);
    // The size's third number is a QPageSize unit. It must be whole and lie between 0 and Cicero's
    // value before the enum casts.
    if (!readNumbers(fields.value(QStringLiteral("size")), 3, size) ||
        !readNumbers(fields.value(QStringLiteral("margins")), 4, margins) || !orientationOk ||
        !unitsOk || orientation < QPageLayout::Portrait || orientation > QPageLayout::Landscape ||
        units < QPageLayout::Millimeter || units > QPageLayout::Cicero || size[2] < 0 ||
        size[2] > int(QPageSize::Cicero) || size[2] != std::floor(size[2]))
        return std::nullopt;
    const QPageSize pageSize(QSizeF(size[0], size[1]), QPageSize::Unit(int(size[2])));
    // QPageSize can still reject numbers that passed the range checks.
    if (!pageSize.isValid()) return std::nullopt;
    return PageSetupText{fields.value(QStringLiteral("printer")),
                         QPageLayout(pageSize, QPageLayout::Orientation(orientation),
                                     QMarginsF(margins[0], margins[1], margins[2], margins[3]),
                                     QPageLayout::Unit(units))};
}

}  // namespace platform
