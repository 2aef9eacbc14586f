#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "maintenance/CategoryNameCheck.h"
#include "maintenance/EditCatWin.h"
#include "maintenance/NewCatWin.h"
#include "maintenance/chgCatWin.h"
#include "platform/Alerts.h"
#include "shell/Globals.h"
#include "shell/rEditField.h"

namespace {

// Acts on the dialog once its modal run has started.
void whenShown(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] { act(QApplication::activeModalWidget()); });
}

std::unique_ptr<NewCatWin> makeDialog(const QString& kind) {
    if (kind == "edit") return std::make_unique<EditCatWin>();
    return std::make_unique<NewCatWin>();
}

}  // namespace

class CategoryDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Globals::ResetAll(); }

    void opensWithItsPresets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fee");
        QTest::newRow("new") << "new"
                             << "New Category"
                             << "New"
                             << "0";
        QTest::newRow("edit") << "edit"
                              << "Edit Category"
                              << "OK"
                              << "";
    }
    void opensWithItsPresets() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, fee);
        Globals::Currency = QStringLiteral("€");
        const auto dialog = makeDialog(kind);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->PushButton1->text(), button);
        QVERIFY(dialog->PushButton1->isDefault());
        QCOMPARE(dialog->EditField1->text(), QString());
        QCOMPARE(dialog->EditField3->text(), fee);
        QCOMPARE(dialog->EditField2->text(), QString());
        QCOMPARE(dialog->StaticText5->text(), QStringLiteral("€"));
        QCOMPARE(dialog->size(), QSize(316, 155));
        QVERIFY(!dialog->btnreturn);
    }

    // A colon splits the stored entry, so it never gets into the name field by any way.
    void colonNeverReachesTheNameField_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("new") << "new";
        QTest::newRow("edit") << "edit";
    }
    void colonNeverReachesTheNameField() {
        QFETCH(QString, kind);
        const auto dialog = makeDialog(kind);
        rEditField* field = dialog->EditField1;

        QTest::keyClicks(field, "Dry:Goods;");
        QCOMPARE(field->text(), QString("DryGoods;"));

        QApplication::clipboard()->setText("Fo:od");
        field->paste();
        QCOMPARE(field->text(), QString("DryGoods;"));
        QApplication::clipboard()->setText(" Food");
        field->paste();
        QCOMPARE(field->text(), QString("DryGoods; Food"));
    }

    void nameCheckRefusesClashesAndReservedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("otherRows");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("refusal");  // a part of the message, "" when accepted
        const QStringList none;
        QTest::newRow("fresh name")
            << "Garden" << QStringList{"None", "Food"} << QStringList{"None", "Food"} << ""
            << "";
        QTest::newRow("blanks inside are kept") << "Dry Goods" << none << none << ""
                                                << "";
        QTest::newRow("empty") << "" << none << none << ""
                               << "Please enter a name";
        QTest::newRow("only blanks") << "   " << none << none << ""
                                     << "Please enter a name";
        QTest::newRow("colon") << "Fo:od" << none << none << ""
                               << "\":\"";
        QTest::newRow("tab") << "Fo\tod" << none << none << ""
                             << "control characters";
        QTest::newRow("line break") << "Food\n"
                                    << none << none << ""
                                    << "control characters";
        QTest::newRow("database's own prefix") << "SQLite_stat1" << none << none << ""
                                               << "sqlite_";
        QTest::newRow("prefix made by the name rule") << "sqlite-x" << none << none << ""
                                                      << "sqlite_";
        QTest::newRow("category list") << "CategoryList3750" << none << none << ""
                                       << "categorylist3750";
        QTest::newRow("another row, other case")
            << "food" << QStringList{"None", "Food"} << none << ""
            << "Category already exists!";
        QTest::newRow("another row after the name rule")
            << "Dry/Goods" << QStringList{"Dry_Goods"} << none << ""
            << "Category already exists!";
        QTest::newRow("a saved category deleted from the list")
            << "Food" << QStringList{"None"} << QStringList{"None", "Food"} << ""
            << "Category already exists!";
        QTest::newRow("the saved name of a renamed row")
            << "Food" << QStringList{"None", "Groceries"} << QStringList{"None", "Food"} << ""
            << "Category already exists!";
        QTest::newRow("edit to another saved category")
            << "Food" << QStringList{"None", "Food"} << QStringList{"None", "Food", "Toys"}
            << "Toys"
            << "Category already exists!";
        QTest::newRow("edit keeps its own name") << "Toys" << QStringList{"None", "Food"}
                                                 << QStringList{"None", "Food", "Toys"} << "Toys"
                                                 << "";
        QTest::newRow("edit changes only the letter case")
            << "TOYS" << QStringList{"None", "Food"} << QStringList{"None", "Food", "Toys"}
            << "Toys"
            << "";
        QTest::newRow("edit of a new row keeps its name")
            << "Garden" << QStringList{"None"} << QStringList{"None"} << ""
            << "";
    }
    void nameCheckRefusesClashesAndReservedNames() {
        QFETCH(QString, name);
        QFETCH(QStringList, otherRows);
        QFETCH(QStringList, stored);
        QFETCH(QString, original);
        QFETCH(QString, refusal);
        const QString problem = CategoryNameCheck(otherRows, stored, original).problem(name);
        if (refusal.isEmpty())
            QCOMPARE(problem, QString());
        else
            QVERIFY2(problem.contains(refusal), qPrintable(problem));
    }

    // A refused name keeps the dialog up with what was typed; Return then accepts the corrected
    // name and Escape leaves without accepting.
    void refusedNameKeepsTheDialogOpen_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("new") << "new";
        QTest::newRow("edit") << "edit";
    }
    void refusedNameKeepsTheDialogOpen() {
        QFETCH(QString, kind);
        platform::AlertRecorder alerts;
        const auto dialog = makeDialog(kind);
        dialog->setNameCheck(CategoryNameCheck({"Food"}, {"Food"}, QString()));
        dialog->EditField1->setText("FOOD");
        bool stayedOpen = false;
        whenShown([&](QWidget* shown) {
            QTest::keyClick(dialog->EditField1, Qt::Key_Return);
            stayedOpen = shown == dialog.get() && dialog->isVisible() && !dialog->btnreturn &&
                         dialog->EditField1->text() == "FOOD";
            dialog->EditField1->setText("Garden");
            QTest::keyClick(dialog->EditField1, Qt::Key_Return);
        });

        dialog->exec();

        QVERIFY(stayedOpen);
        QVERIFY(dialog->btnreturn);
        QVERIFY(dialog->isHidden());
        QCOMPARE(alerts.events, (QStringList{"beep", "message: Category already exists!"}));
    }

    void emptyNameIsRefusedAndEscapeCancels() {
        platform::AlertRecorder alerts;
        NewCatWin dialog;
        whenShown([&](QWidget*) {
            dialog.PushButton1->click();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });

        dialog.exec();

        QVERIFY(!dialog.btnreturn);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
    }

    void deleteDialogOffersTheRowsWithTheLastSelected() {
        chgCatWin dialog({"None", "Food", "Tools"});
        dialog.setCategory("Toys");
        QCOMPARE(dialog.windowTitle(), QString("Delete Category"));
        QCOMPARE(dialog.StaticText1->text(),
                 QString("The category \"Toys\" you're removing is not empty."));
        QCOMPARE(dialog.PopupMenu1->count(), 3);
        QCOMPARE(dialog.PopupMenu1->itemText(0), QString("None"));
        QCOMPARE(dialog.PopupMenu1->itemText(1), QString("Food"));
        QCOMPARE(dialog.PopupMenu1->currentText(), QString("Tools"));
        QVERIFY(!dialog.Canvas1->pixmap().isNull());
    }

    void askTargetReturnsTheChosenRow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("target");  // -1 for none
        QTest::newRow("OK without touching the pop-up") << "ok" << 2;
        QTest::newRow("another row chosen") << "first" << 0;
        QTest::newRow("Cancel") << "cancel" << -1;
        QTest::newRow("Escape") << "escape" << -1;
    }
    void askTargetReturnsTheChosenRow() {
        QFETCH(QString, action);
        QFETCH(int, target);
        platform::AlertRecorder alerts;
        QString message;
        whenShown([&](QWidget* shown) {
            auto* dialog = qobject_cast<chgCatWin*>(shown);
            if (!dialog) return;
            message = dialog->StaticText1->text();
            if (action == "first") dialog->PopupMenu1->setCurrentIndex(0);
            if (action == "cancel")
                dialog->PushButton2->click();
            else if (action == "escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::keyClick(dialog, Qt::Key_Return);
        });

        const std::optional<int> chosen = chgCatWin::AskTarget("Toys", {"None", "Food", "Tools"});

        QCOMPARE(chosen.value_or(-1), target);
        QCOMPARE(message, QString("The category \"Toys\" you're removing is not empty."));
        QCOMPARE(alerts.events, QStringList{"beep"});
    }
};

QTEST_MAIN(CategoryDialogsTest)
#include "CategoryDialogsTest.moc"
