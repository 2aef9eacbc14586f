/*
 * Builds the Delete Category dialog and runs it for one category through AskTarget. The
 * constructor lays out a warning icon, a message holding a "^0" placeholder, a pop-up filled with
 * the manager's row names in their order, and Cancel and OK buttons. AskTarget puts the category's
 * name into the message, beeps through the alert seam and runs the dialog modally. OK sets
 * btnreturn before closing, and AskTarget reads that flag and the pop-up's index after exec
 * returns, so every other way out gives no row.
 */
#include "maintenance/chgCatWin.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "platform/Alerts.h"

chgCatWin::chgCatWin(const QStringList& rowNames, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Delete Category"));
    setFixedSize(410, 169);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(16, 14, 32, 32);
    StaticText1 =
        new QLabel(QStringLiteral("The category \"^0\" you're removing is not empty."), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(64, 14, 327, 38);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText2 = new QLabel(QStringLiteral("Please select a new category to move them to:"), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(64, 60, 327, 20);
    StaticText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PopupMenu1 = new QComboBox(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setGeometry(211, 88, 180, 24);

    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(203, 134, 89, 20);
    PushButton2->setAutoDefault(false);
    PushButton3 = new QPushButton(QStringLiteral("OK"), this);
    PushButton3->setObjectName(QStringLiteral("PushButton3"));
    PushButton3->setGeometry(302, 134, 89, 20);
    PushButton3->setDefault(true);
    connect(PushButton3, &QPushButton::clicked, this, &chgCatWin::PushButton3_Action);
    connect(PushButton2, &QPushButton::clicked, this, &chgCatWin::PushButton2_Action);

    Canvas1_Paint();
    PopupMenu1_Open(rowNames);
}

void chgCatWin::Canvas1_Paint() {
    Canvas1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
}

void chgCatWin::PopupMenu1_Open(const QStringList& rowNames) {
    PopupMenu1->clear();
    PopupMenu1->addItems(rowNames);
    // The last row is preselected: three names give index 2. With no names the index is -1, which
    // leaves the pop-up without a selection.
    PopupMenu1->setCurrentIndex(static_cast<int>(rowNames.size()) - 1);
}

// Escape rejects the same way, so every way out but OK leaves btnreturn as it was.
void chgCatWin::PushButton2_Action() { reject(); }

void chgCatWin::PushButton3_Action() {
    // The flag is set before accept() so that it is already true when exec() returns to AskTarget.
    btnreturn = true;
    accept();
}

void chgCatWin::setCategory(const QString& name) {
    QString text = StaticText1->text();
    // Only the first "^0" is replaced; a message without one is set back unchanged.
    const qsizetype at = text.indexOf(QLatin1String("^0"));
    if (at >= 0) text.replace(at, 2, name);
    StaticText1->setText(text);
}

std::optional<int> chgCatWin::AskTarget(const QString& category, const QStringList& rowNames,
                                        QWidget* parent) {
    chgCatWin dialog(rowNames, parent);
    dialog.setCategory(category);
    // The beep goes through platform::Alerts, so it is silent without a sink, and a test's sink
    // can record it.
    platform::Alerts::beep();
    dialog.exec();
    // A negative index happens only when the list of names was empty; then even OK yields no row.
    // Otherwise the index is a position in rowNames, which is also the manager's list row.
    if (!dialog.btnreturn || dialog.PopupMenu1->currentIndex() < 0) return std::nullopt;
    return dialog.PopupMenu1->currentIndex();
}
