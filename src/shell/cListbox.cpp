#include "shell/cListbox.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Num.h"
#include "platform/TextRows.h"
#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"

namespace {

const char* const kAnnounced = "cellAnnounced";

// Paints each cell in the list's own colours and reports the typing in editable cells.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(cListbox* list) : QStyledItemDelegate(list), list_(list) {}

    // The cell's options as it is drawn, its text elided where the cell is too narrow for it:
    // "$1,29…" rather than a shorter amount cut at the cell's edge.
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The room the style leaves the text: its text rectangle less the margin it keeps on
        // either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int room =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
        cell.text = cell.fontMetrics.elidedText(cell.text, Qt::ElideRight, qMax(0, room));
        return cell;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = cellOption(option, index);
        const bool selected = cell.state & QStyle::State_Selected;
        // The list draws its selection itself; the style adds neither highlight nor focus frame.
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (!index.data(Qt::TextAlignmentRole).isValid()) {
            if (const Qt::Alignment aligned = list_->columnAlignment(index.column()))
                cell.displayAlignment = aligned | Qt::AlignVCenter;
        }
        if (selected) cell.palette.setColor(QPalette::Text, QColor(255, 255, 255));
        const QColor background = cListbox::rowBackground(selected, index.row());
        if (background.isValid()) painter->fillRect(option.rect, background);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list_->defaultRowHeight() > 0) size.setHeight(list_->defaultRowHeight());
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor =
            qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!editor) return nullptr;
        const QPersistentModelIndex cell(index);
        cListbox* list = list_;
        QObject::connect(editor, &QLineEdit::textEdited, list, [list, cell] {
            if (cell.isValid()) emit list->cellTextChange(cell.row(), cell.column());
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        // Also called when the cell changes while open; the cell gets the focus only once.
        if (editor->property(kAnnounced).toBool()) return;
        editor->setProperty(kAnnounced, true);
        list_->setActiveCell(qobject_cast<QLineEdit*>(editor));
        emit list_->cellGotFocus(index.row(), index.column());
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        list_->setActiveCell(nullptr);
        QStyledItemDelegate::destroyEditor(editor, index);
        if (index.isValid()) emit list_->cellLostFocus(index.row(), index.column());
    }

private:
    cListbox* list_;
};

}  // namespace

// The rows behind the list, held compactly: each row's cells as UTF-8 in a block shared with the
// rows added with it (platform::TextRows), so that filling a long list costs little more than
// copying its texts and emptying it frees a few blocks. What rows rarely have (a tag, their own
// alignments, editable cells) lives beside them.
class cListbox::Rows : public QAbstractTableModel {
public:
    struct Extras {
        QVariant tag;
        QHash<int, Qt::Alignment> alignments;
        QList<int> editable;
    };
    struct Row {
        quint32 block = 0;
        quint32 offset = 0;
        quint32 size = 0;
        // 1 + the index of the row's extras, 0 for none.
        quint32 extras = 0;
    };

    explicit Rows(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columns_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return cell(index.row(), index.column());
            case Qt::TextAlignmentRole:
                if (const Extras* extras = extrasOf(index.row())) {
                    if (const auto found = extras->alignments.constFind(index.column());
                        found != extras->alignments.constEnd())
                        return static_cast<int>(*found);
                }
                return {};
            default:
                return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        setCell(index.row(), index.column(), value.toString());
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return headings_.value(section);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Rows go between rows, never onto one.
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                              Qt::ItemNeverHasChildren;
        if (editable(index.row(), index.column())) flags |= Qt::ItemIsEditable;
        return flags;
    }

    Qt::DropActions supportedDropActions() const override {
        return Qt::MoveAction | Qt::CopyAction;
    }

    void setColumns(int columns) {
        columns = qMax(0, columns);
        if (columns > columns_) {
            beginInsertColumns({}, columns_, columns - 1);
            columns_ = columns;
            endInsertColumns();
        } else if (columns < columns_) {
            beginRemoveColumns({}, columns, columns_ - 1);
            columns_ = columns;
            endRemoveColumns();
        }
    }

    void setHeadings(const QStringList& headings) {
        headings_ = headings;
        if (columns_ < headings.size()) setColumns(static_cast<int>(headings.size()));
        if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    }

    // A row of the given cells, held in the block for rows made one at a time.
    Row make(const QStringList& cells) { return hold(platform::TextRows::rowOf(cells)); }

    // Takes over the rows of `added`, its blocks whole.
    std::vector<Row> adopt(platform::TextRows&& added) {
        platform::TextRows::Blocks taken = added.take();
        std::vector<Row> made(taken.ends.size());
        const auto first = static_cast<quint32>(blocks_.size());
        size_t r = 0;
        for (size_t b = 0; b < taken.blocks.size(); ++b) {
            quint32 start = 0;
            for (; r < static_cast<size_t>(taken.rowsUpTo[b]); ++r) {
                const auto end = static_cast<quint32>(taken.ends[r]);
                made[r] = Row{first + static_cast<quint32>(b), start, end - start, 0};
                start = end;
            }
            blocks_.push_back(std::move(taken.blocks[b]));
        }
        return made;
    }

    void insert(int at, std::vector<Row>&& added) {
        if (added.empty()) return;
        beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
        rows_.insert(rows_.begin() + at, added.begin(), added.end());
        endInsertRows();
    }

    void remove(int at) {
        beginRemoveRows({}, at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
    }

    void clear() {
        if (rows_.empty()) return;
        beginResetModel();
        rows_.clear();
        rows_.shrink_to_fit();
        blocks_.clear();
        extras_.clear();
        single_ = -1;
        endResetModel();
    }

    QByteArrayView rowBytes(int at) const {
        const Row& row = rows_[at];
        return QByteArrayView(blocks_[row.block].constData() + row.offset, row.size);
    }

    QString cell(int at, int column) const {
        return platform::TextRows::cell(rowBytes(at), column);
    }

    const Extras* extrasOf(int at) const {
        const quint32 extras = rows_[at].extras;
        return extras ? &extras_[extras - 1] : nullptr;
    }

    Extras& extrasFor(int at) {
        Row& row = rows_[at];
        if (!row.extras) {
            extras_.emplace_back();
            row.extras = static_cast<quint32>(extras_.size());
        }
        return extras_[row.extras - 1];
    }

    void setCell(int at, int column, const QString& text) {
        const QByteArrayView bytes = rowBytes(at);
        QStringList cells;
        const int count = std::max(platform::TextRows::cellCount(bytes), column + 1);
        for (int c = 0; c < count; ++c) cells.append(platform::TextRows::cell(bytes, c));
        cells[column] = text;
        const quint32 extras = rows_[at].extras;
        rows_[at] = make(cells);
        rows_[at].extras = extras;
        changed(at, column);
    }

    void setAlignment(int at, int column, Qt::Alignment alignment) {
        extrasFor(at).alignments.insert(column, alignment);
        changed(at, column);
    }

    bool editable(int at, int column) const {
        const Extras* extras = extrasOf(at);
        return extras && extras->editable.contains(column);
    }

    void setEditable(int at, int column, bool on) {
        if (on == editable(at, column)) return;
        QList<int>& editable = extrasFor(at).editable;
        if (on)
            editable.append(column);
        else
            editable.removeOne(column);
        changed(at, column);
    }

    // Puts the rows in the given order, order[i] naming the row that comes to place i; the
    // selection, the current row and an open cell go with their rows.
    void reorder(const std::vector<int>& order) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> placeOf(order.size());
        std::vector<Row> reordered;
        reordered.reserve(order.size());
        for (size_t place = 0; place < order.size(); ++place) {
            placeOf[order[place]] = static_cast<int>(place);
            reordered.push_back(rows_[order[place]]);
        }
        rows_ = std::move(reordered);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before)
            after.append(this->index(placeOf[index.row()], index.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    void changed(int at, int column) {
        if (column < columns_) emit dataChanged(index(at, column), index(at, column));
    }

    // Rows made one at a time share a block of their own, started afresh when it grows large.
    Row hold(const QByteArray& bytes) {
        constexpr qsizetype kSingleBlockBytes = qsizetype(1) << 28;
        if (single_ < 0 || blocks_[single_].size() + bytes.size() > kSingleBlockBytes) {
            single_ = static_cast<qsizetype>(blocks_.size());
            blocks_.emplace_back();
        }
        QByteArray& block = blocks_[single_];
        const auto offset = static_cast<quint32>(block.size());
        block.append(bytes);
        return Row{static_cast<quint32>(single_), offset, static_cast<quint32>(bytes.size()), 0};
    }

    std::vector<Row> rows_;
    std::vector<QByteArray> blocks_;
    std::vector<Extras> extras_;
    qsizetype single_ = -1;
    QStringList headings_;
    int columns_ = 1;
};

cListbox::cListbox(QWidget* parent) : QTreeView(parent), rows_(new Rows(this)) {
    setModel(rows_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &cListbox::itemSelectionChanged);
    setItemDelegate(new CellDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &cListbox::headingPressed);

    // Styles that paint a whole selected row from the palette paint it in the list's blue.
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, rowBackground(true, 0));
        colours.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    setPalette(colours);

    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

cListbox::~cListbox() {
    // No cell event reaches a window while the list is going away.
    blockSignals(true);
    if (activeCell_) closeEditor(activeCell_, QAbstractItemDelegate::NoHint);
}

int cListbox::rowCount() const { return rows_->rowCount(); }

int cListbox::columnCount() const { return rows_->columnCount(); }

void cListbox::setColumnCount(int columns) {
    rows_->setColumns(columns);
    applyColumnWidths();
}

void cListbox::addRow(const QString& text) { insertRow(rowCount(), text); }

void cListbox::insertRow(int index, const QString& text) {
    const int at = qBound(0, index, rowCount());
    rows_->insert(at, {rows_->make(QStringList{text})});
    lastIndex_ = at;
}

void cListbox::addRows(const QList<QStringList>& rows, const QVariantList& tags) {
    if (rows.isEmpty()) return;
    platform::TextRows held;
    for (const QStringList& cells : rows) {
        for (const QString& text : cells) held.addCell(text);
        held.endRow();
    }
    const int first = rowCount();
    rows_->insert(first, rows_->adopt(std::move(held)));
    for (qsizetype i = 0; i < std::min(rows.size(), tags.size()); ++i)
        if (tags[i].isValid()) rows_->extrasFor(first + static_cast<int>(i)).tag = tags[i];
    lastIndex_ = rowCount() - 1;
}

void cListbox::addRows(platform::TextRows&& rows) {
    if (rows.isEmpty()) return;
    rows_->insert(rowCount(), rows_->adopt(std::move(rows)));
    lastIndex_ = rowCount() - 1;
}

void cListbox::removeRow(int index) {
    if (hasRow(index)) rows_->remove(index);
}

void cListbox::moveSelectedRows(int gap) {
    gap = qBound(0, gap, rowCount());
    std::vector<int> moving;
    for (int index = 0; index < rowCount(); ++index)
        if (selected(index)) moving.push_back(index);
    if (moving.empty()) return;
    std::vector<int> order;
    order.reserve(rowCount());
    for (int index = 0; index < gap; ++index)
        if (!selected(index)) order.push_back(index);
    order.insert(order.end(), moving.begin(), moving.end());
    for (int index = gap; index < rowCount(); ++index)
        if (!selected(index)) order.push_back(index);
    rows_->reorder(order);
}

void cListbox::deleteAllRows() {
    // Emptying the model alone would not report the lost selection.
    clearSelection();
    rows_->clear();
}

QString cListbox::cell(int index, int column) const {
    return hasRow(index) && column >= 0 ? rows_->cell(index, column) : QString();
}

QString cListbox::shownText(int index, int column) const {
    const QModelIndex at = rows_->index(index, column);
    const auto* delegate = dynamic_cast<const CellDelegate*>(itemDelegate());
    if (!at.isValid() || !delegate) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.widget = this;
    option.rect = visualRect(at);
    return delegate->cellOption(option, at).text;
}

void cListbox::setCell(int index, int column, const QString& text) {
    if (hasRow(index) && column >= 0) rows_->setCell(index, column, text);
}

void cListbox::setCellAlignment(int index, int column, Qt::Alignment alignment) {
    if (hasRow(index) && column >= 0)
        rows_->setAlignment(index, column, alignment | Qt::AlignVCenter);
}

void cListbox::setColumnAlignment(int column, Qt::Alignment alignment) {
    if (column < 0) return;
    columnAlignments_.insert(column, alignment);
    viewport()->update();
}

QVariant cListbox::rowTag(int index) const {
    const Rows::Extras* extras = hasRow(index) ? rows_->extrasOf(index) : nullptr;
    return extras ? extras->tag : QVariant();
}

bool cListbox::cellEditable(int index, int column) const {
    return hasRow(index) && column >= 0 && rows_->editable(index, column);
}

void cListbox::setCellEditable(int index, int column, bool editable) {
    if (hasRow(index) && column >= 0) rows_->setEditable(index, column, editable);
}

void cListbox::editCell(int index, int column) {
    if (cellEditable(index, column)) edit(rows_->index(index, column));
}

bool cListbox::selected(int index) const {
    return hasRow(index) && selectionModel()->isSelected(rows_->index(index, 0));
}

QList<bool> cListbox::selectedRows() const {
    QList<bool> rows(rowCount(), false);
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid() || range.left() > 0 || range.right() < 0) continue;
        const int last = std::min(range.bottom(), rowCount() - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row) rows[row] = true;
    }
    return rows;
}

void cListbox::setSelected(int index, bool on) {
    if (!hasRow(index)) return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Rows;
    if (!on)
        flags |= QItemSelectionModel::Deselect;
    else if (selectionMode() == QAbstractItemView::SingleSelection)
        flags |= QItemSelectionModel::ClearAndSelect;
    else
        flags |= QItemSelectionModel::Select;
    selectionModel()->select(rows_->index(index, 0), flags);
}

int cListbox::listIndex() const {
    // Whole rows are selected, so the top of the highest range is the answer.
    int lowest = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.isValid() && (lowest < 0 || range.top() < lowest)) lowest = range.top();
    return lowest;
}

void cListbox::setListIndex(int index) {
    if (!hasRow(index)) {
        clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(
        rows_->index(index, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString cListbox::text() const { return cell(listIndex(), 0); }

void cListbox::setColumnWidths(const QString& widths) {
    columnWidths_ = widths.split(QLatin1Char(','));
    applyColumnWidths();
}

void cListbox::applyColumnWidths() {
    const int columns = columnCount();
    const int available = viewport()->width();
    QList<int> widths(columns, -1);
    int used = 0;
    int unspecified = 0;
    // Shares are rounded where they end, so that shares making up the whole fill it exactly.
    double shareEnd = 0;
    for (int column = 0; column < columns; ++column) {
        const QString entry =
            column < columnWidths_.size() ? columnWidths_[column].trimmed() : QString();
        if (entry.isEmpty() || entry == QLatin1String("*")) {
            ++unspecified;
            continue;
        }
        const double amount = platform::Val(entry);
        int width = qRound(amount);
        if (entry.endsWith(QLatin1Char('%'))) {
            const int start = qRound(available * shareEnd / 100.0);
            shareEnd += amount;
            width = qRound(available * shareEnd / 100.0) - start;
        }
        widths[column] = qMax(0, width);
        used += widths[column];
    }
    const int share = unspecified > 0 ? qMax(0, available - used) / unspecified : 0;
    int total = 0;
    for (const int width : widths) total += width < 0 ? share : width;
    // Widths wider than the list together are narrowed alike, rounded where each ends, so that
    // the last column ends at the visible edge and never runs under the scroll bar.
    const auto edge = [&](int sum) {
        return total > available ? int(qint64(qMax(0, available)) * sum / total) : sum;
    };
    int before = 0;
    for (int column = 0; column < columns; ++column) {
        const bool hidden = widths[column] == 0;
        setColumnHidden(column, hidden);
        if (hidden) continue;
        const int width = widths[column] < 0 ? share : widths[column];
        setColumnWidth(column, edge(before + width) - edge(before));
        before += width;
    }
}

void cListbox::setHeadings(const QStringList& headings) {
    rows_->setHeadings(headings);
    setHeaderHidden(false);
    applyColumnWidths();
}

void cListbox::setDefaultRowHeight(int pixels) {
    defaultRowHeight_ = qMax(0, pixels);
    doItemsLayout();
}

int cListbox::scrollPosition() const { return verticalScrollBar()->value(); }

void cListbox::setScrollPosition(int index) {
    // Rows just added are laid out first, or the scroll bar would not reach them yet.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(index);
}

void cListbox::setSortedColumn(int column, Qt::SortOrder direction) {
    sortedColumn_ = column;
    sortDirection_ = direction;
    header()->setSortIndicatorShown(column >= 0);
    header()->setSortIndicator(column, direction);
}

namespace {

// Every row's text in the sorted column folded to one case, in one buffer rather than a string
// per row, so that making the keys of a long list costs a pass over its texts. Texts compare code
// unit by code unit, as QString compares; where every text is ASCII they are held a byte per
// character, which orders them alike.
class FoldedKeys {
public:
    // Folding leaves ASCII but its capitals alone.
    static constexpr char16_t fold(char byte) {
        return byte >= 'A' && byte <= 'Z' ? char16_t(byte + ('a' - 'A')) : char16_t(byte);
    }

    FoldedKeys(int rows, const std::function<QByteArrayView(int)>& cellOf) {
        ends_.reserve(static_cast<size_t>(rows));
        for (int row = 0; row < rows && narrow_; ++row) {
            const QByteArrayView bytes = cellOf(row);
            if (!platform::TextRows::isAscii(bytes)) {
                narrow_ = false;
                break;
            }
            // Copied, then folded in place: no bytes written twice over.
            const size_t start = bytes_.size();
            bytes_.append(bytes.data(), static_cast<size_t>(bytes.size()));
            for (auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(start); at != bytes_.end();
                 ++at)
                *at = char(fold(*at));
            ends_.push_back(bytes_.size());
        }
        if (narrow_) {
            shared_ = sharedStart(rows, &FoldedKeys::narrowKey);
            return;
        }
        // A text beyond ASCII: every key is made again as UTF-16.
        bytes_ = std::string();
        ends_.clear();
        for (int row = 0; row < rows; ++row) {
            const QByteArrayView bytes = cellOf(row);
            if (platform::TextRows::isAscii(bytes)) {
                for (const char byte : bytes) text_.push_back(fold(byte));
            } else {
                const QString folded = platform::TextRows::decode(bytes).toCaseFolded();
                text_.append(reinterpret_cast<const char16_t*>(folded.utf16()),
                             static_cast<size_t>(folded.size()));
            }
            ends_.push_back(text_.size());
        }
        shared_ = sharedStart(rows, &FoldedKeys::wideKey);
    }

    // Units `part` * 8 bytes on of the key after the start every key shares, packed into one
    // number that orders as those units do, the units beyond its end counting as 0: keys whose
    // numbers differ need no other comparison.
    std::uint64_t prefix(int row, size_t part) const {
        std::uint64_t packed = 0;
        if (narrow_) {
            const std::string_view key = narrowKey(row).substr(shared_);
            const size_t from = std::min(key.size(), part * 8);
            unsigned char units[8] = {};
            std::memcpy(units, key.data() + from, std::min<size_t>(key.size() - from, 8));
            for (const unsigned char byte : units) packed = packed << 8 | byte;
        } else {
            const std::u16string_view key = wideKey(row).substr(shared_);
            for (size_t i = part * 4; i < part * 4 + 4; ++i)
                packed = packed << 16 | (i < key.size() ? key[i] : 0u);
        }
        return packed;
    }

    bool less(int row1, int row2) const {
        return narrow_ ? narrowKey(row1).substr(shared_) < narrowKey(row2).substr(shared_)
                       : wideKey(row1).substr(shared_) < wideKey(row2).substr(shared_);
    }

private:
    std::pair<size_t, size_t> span(int row) const {
        const size_t start = row == 0 ? 0 : ends_[static_cast<size_t>(row) - 1];
        return {start, ends_[static_cast<size_t>(row)] - start};
    }
    std::string_view narrowKey(int row) const {
        const auto [start, length] = span(row);
        return std::string_view(bytes_).substr(start, length);
    }
    std::u16string_view wideKey(int row) const {
        const auto [start, length] = span(row);
        return std::u16string_view(text_).substr(start, length);
    }

    // The length of the start that every key shares (a category's name before its number,
    // say), which orders nothing.
    template <typename View>
    size_t sharedStart(int rows, View (FoldedKeys::*key)(int) const) const {
        if (rows == 0) return 0;
        const View first = (this->*key)(0);
        size_t shared = first.size();
        for (int row = 1; row < rows && shared > 0; ++row) {
            const View other = (this->*key)(row);
            const size_t length = std::min(shared, other.size());
            size_t same = 0;
            while (same < length && first[same] == other[same]) ++same;
            shared = same;
        }
        return shared;
    }

    bool narrow_ = true;
    size_t shared_ = 0;
    std::string bytes_;
    std::u16string text_;
    std::vector<size_t> ends_;
};

}  // namespace

void cListbox::sort() {
    const int column = sortedColumn_;
    if (column < 0 || column >= columnCount()) return;
    const int rows = rowCount();
    // Each row's key sits beside it, made once rather than for every pair, so that a comparison
    // reads the two entries alone; the hook is asked about rows where they stood when the sort
    // began.
    std::vector<int> order(static_cast<size_t>(rows));
    const auto sortBy = [this, &order](auto& keyed, const auto& less) {
        using Keyed = typename std::decay_t<decltype(keyed)>::value_type;
        if (sortDirection_ == Qt::AscendingOrder)
            std::stable_sort(keyed.begin(), keyed.end(), less);
        else
            std::stable_sort(
                keyed.begin(), keyed.end(),
                [&less](const Keyed& first, const Keyed& second) { return less(second, first); });
        for (size_t index = 0; index < keyed.size(); ++index) order[index] = keyed[index].row;
    };
    if (const auto number = sortNumbers_.constFind(column); number != sortNumbers_.constEnd()) {
        struct Numbered {
            double number;
            int row;
        };
        std::vector<Numbered> numbered(static_cast<size_t>(rows));
        for (int index = 0; index < rows; ++index)
            numbered[static_cast<size_t>(index)] = {
                (*number)(platform::TextRows::cellBytes(rows_->rowBytes(index), column)), index};
        sortBy(numbered, [](const Numbered& first, const Numbered& second) {
            return first.number < second.number;
        });
    } else {
        const FoldedKeys keys(rows, [this, column](int index) {
            return platform::TextRows::cellBytes(rows_->rowBytes(index), column);
        });
        // Most comparisons end at the keys' first sixteen bytes and read no text.
        struct Keyed {
            std::uint64_t start;
            std::uint64_t next;
            int row;
        };
        std::vector<Keyed> keyed(static_cast<size_t>(rows));
        for (int index = 0; index < rows; ++index)
            keyed[static_cast<size_t>(index)] = {keys.prefix(index, 0), keys.prefix(index, 1),
                                                 index};
        sortBy(keyed, [this, &keys, column](const Keyed& first, const Keyed& second) {
            int result = 0;
            if (compareRows_ && compareRows_(first.row, second.row, column, result))
                return result < 0;
            if (first.start != second.start) return first.start < second.start;
            if (first.next != second.next) return first.next < second.next;
            return keys.less(first.row, second.row);
        });
    }
    rows_->reorder(order);
}

void cListbox::setCompareRows(CompareRows compare) { compareRows_ = std::move(compare); }

void cListbox::setSortNumber(int column, SortNumber number) {
    if (number)
        sortNumbers_.insert(column, std::move(number));
    else
        sortNumbers_.remove(column);
}

int cListbox::compareRows(int row1, int row2, int column) const {
    if (const auto number = sortNumbers_.constFind(column); number != sortNumbers_.constEnd()) {
        const auto held = [this, column](int row) {
            return hasRow(row) ? platform::TextRows::cellBytes(rows_->rowBytes(row), column)
                               : QByteArrayView();
        };
        const double x = (*number)(held(row1));
        const double y = (*number)(held(row2));
        return x > y ? 1 : x < y ? -1 : 0;
    }
    if (compareRows_) {
        int result = 0;
        if (compareRows_(row1, row2, column, result)) return result;
    }
    return QString::compare(cell(row1, column), cell(row2, column), Qt::CaseInsensitive);
}

void cListbox::headingPressed(int column) {
    const bool reverse = column == sortedColumn_ && sortDirection_ == Qt::AscendingOrder;
    setSortedColumn(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    sort();
}

void cListbox::Event_EnableMenuItems() {
    if (QAction* item = MenuItem(QStringLiteral("EditSelectAll"))) item->setEnabled(true);
}

bool cListbox::EditSelectAll_Action() {
    const int rows = rowCount();
    if (rows == 0 || selectionMode() == QAbstractItemView::NoSelection) return false;
    // Marking every row in turn leaves the last one selected where only one row may be.
    if (selectionMode() == QAbstractItemView::SingleSelection) {
        setSelected(rows - 1, true);
        return false;
    }
    const QItemSelection all(rows_->index(0, 0), rows_->index(rows - 1, 0));
    selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return false;
}

QColor cListbox::rowBackground(bool selected, int row) {
    if (selected) return QColor(70, 100, 230);
    if (row % 2 == 1) return QColor(230, 230, 255);
    return {};
}

void cListbox::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    // The whole width of the row, also right of the last column, takes the row's colour.
    const bool isSelected =
        selectionModel()->isSelected(model()->index(index.row(), 0, index.parent()));
    const QColor background = rowBackground(isSelected, index.row());
    if (background.isValid()) painter->fillRect(option.rect, background);
    QTreeView::drawRow(painter, option, index);
}

bool cListbox::viewportEvent(QEvent* event) {
    // Shares of the width follow the visible width, which scroll bars change as well.
    if (event->type() == QEvent::Resize) applyColumnWidths();
    return QTreeView::viewportEvent(event);
}

void cListbox::dropEvent(QDropEvent* event) {
    if (dragDropMode() != QAbstractItemView::InternalMove || event->source() != this) {
        QTreeView::dropEvent(event);
        return;
    }
    // The selected rows move in their order to the gap nearest the pointer.
    const QPoint at = event->position().toPoint();
    const QModelIndex target = indexAt(at);
    int gap = rowCount();
    if (target.isValid()) gap = target.row() + (at.y() > visualRect(target).center().y() ? 1 : 0);
    moveSelectedRows(gap);
    // Moved here already: told a copy, the drag's source leaves the rows alone.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
