#include "inventory/ResultRow.h"

QVariant ResultRow::tag() const { return QVariant::fromValue(Place{table, rowid}); }

QString ResultRow::tableOf(const QVariant& tag) { return tag.value<Place>().table; }

qint64 ResultRow::rowidOf(const QVariant& tag) { return tag.value<Place>().rowid; }
