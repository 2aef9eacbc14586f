/*
 * Exercises the category windows: the New and Edit dialogs, the dialog that picks where a deleted
 * category's items go, the manager window, and the name check they share. ModalAnswer runs a
 * callback when a modal dialog is shown; the callback types, clicks or presses keys, which lets
 * exec() return, and AlertRecorder captures beeps and messages. The manager is a single instance
 * filled from Globals::categories, whose first element is an empty placeholder. Some cases back
 * the manager with a temporary store and Main, so that its OK writes to a real database. cleanup
 * closes every window, resets the globals, drops the store and restores the locale, so each case
 * starts fresh.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "inventory/Main.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/EditCatWin.h"
#include "maintenance/NewCatWin.h"
#include "maintenance/catWin.h"
#include "maintenance/chgCatWin.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "shell/cListbox.h"
#include "shell/rEditField.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemStore.h"
#include "support/AlertRecorder.h"
#include "support/TempStore.h"
#include "support/windows/ModalAnswer.h"
#include "support/windows/ProgramWindows.h"

namespace {

// Lets closed windows go, so the next test gets fresh ones.
QStringList cellsOf(const CategoryEditRow& row) {
    // Flattens a row into name, fee, rate and original, so it can be compared as one list.
    return {row.name, row.fee, row.rate, row.original};
}

// EditCatWin is held as a NewCatWin, so both kinds run through the same checks.
std::unique_ptr<NewCatWin> makeDialog(const QString& kind) {
    if (kind == "edit") return std::make_unique<EditCatWin>();
    return std::make_unique<NewCatWin>();
}

}  // namespace

class CategoryDialogsTest : public QObject {
    Q_OBJECT
private:
    // Only the cases that need a real database create it, and cleanup drops it.
    std::unique_ptr<TempStore> store_;
    // The locale found at start, saved because the German case changes the default.
    QLocale locale_;

private slots:
    void initTestCase() { locale_ = QLocale(); }
    // Undoes everything a case may set: open windows, globals such as categories and Currency, the
    // store and the default locale.
    void cleanup() {
        closeProgramWindows();
        Globals::ResetAll();
        store_.reset();
        QLocale::setDefault(locale_);
    }

    void opensWithItsPresets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fee");
        // New offers the fee "0"; Edit starts empty and is filled from the row it edits.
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
        // The currency label must show this global's text.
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
        // btnreturn stays false until the dialog is accepted.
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

        // Typed colons are dropped key by key, while other punctuation is kept.
        QTest::keyClicks(field, "Dry:Goods;");
        QCOMPARE(field->text(), QString("DryGoods;"));

        QApplication::clipboard()->setText("Fo:od");
        // A pasted text that holds a colon is refused whole, not stripped.
        field->paste();
        QCOMPARE(field->text(), QString("DryGoods;"));
        QApplication::clipboard()->setText(" Food");
        field->paste();
        // A paste without a colon goes in as it is, leading blank included.
        QCOMPARE(field->text(), QString("DryGoods; Food"));
    }

    // Each case gives the typed name, the other rows' names, the saved names, and the edited row's
    // saved name ("" for New).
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
        QTest::newRow("only blanks is no name") << "   " << none << none << ""
                                                << "Please enter a name";
        // Blanks at the ends, no-break space included, are trimmed before comparing, so this reads
        // as "Garden".
        QTest::newRow("blanks at the ends are no part of it")
            << " Garden\u00a0" << QStringList{"Garden"} << none << ""
            << "Category already exists!";
        // Saved names are compared trimmed as well: "Tools " blocks "Tools" though no row shows
        // it.
        QTest::newRow("a saved name with a blank at an end looks the same")
            << "Tools" << QStringList{"None"} << QStringList{"None", "Tools "} << ""
            << "Category already exists!";
        // Editing the row saved as "Tools " may take "Tools", because that is the row's own name.
        QTest::newRow("edit of a saved name with a blank at an end")
            << "Tools" << QStringList{"None"} << QStringList{"None", "Tools "} << "Tools "
            << "";
        QTest::newRow("colon") << "Fo:od" << none << none << ""
                               << "\":\"";
        QTest::newRow("tab") << "Fo\tod" << none << none << ""
                             << "control characters";
        QTest::newRow("line break") << "Fo\nod" << none << none << ""
                                    << "control characters";
        // Invisible format characters count as control characters, including one outside the first
        // Unicode plane below.
        QTest::newRow("leading U+FEFF") << QStringLiteral("\ufeffTools") << none << none << ""
                                        << "control characters";
        QTest::newRow("zero-width space") << QStringLiteral("Too\u200bls") << none << none << ""
                                          << "control characters";
        QTest::newRow("soft hyphen") << QStringLiteral("Tools\u00ad") << none << none << ""
                                     << "control characters";
        QTest::newRow("line separator") << QStringLiteral("Too\u2028ls") << none << none << ""
                                        << "control characters";
        QTest::newRow("paragraph separator") << QStringLiteral("Too\u2029ls") << none << none << ""
                                             << "control characters";
        QTest::newRow("format character beyond the first plane")
            << QStringLiteral("Tools\U000E0041") << none << none << ""
            << "control characters";
        QTest::newRow("database's own prefix") << "SQLite_stat1" << none << none << ""
                                               << "sqlite_";
        // After the name rule this reads as the reserved "sqlite_" prefix.
        QTest::newRow("prefix made by the name rule") << "sqlite-x" << none << none << ""
                                                      << "sqlite_";
        QTest::newRow("category list") << "CategoryList3750" << none << none << ""
                                       << "categorylist3750";
        QTest::newRow("another row, other case")
            << "food" << QStringList{"None", "Food"} << none << ""
            << "Category already exists!";
        // Only ASCII letters fold, so "öl" is accepted beside "Öl".
        QTest::newRow("another row, other case beyond ASCII is another name")
            << QStringLiteral("\u00f6l") << QStringList{"None", QStringLiteral("\u00d6l")}
            << QStringList{"None", QStringLiteral("\u00d6l")} << ""
            << "";
        QTest::newRow("another row, ASCII case beside a non-ASCII letter")
            << QStringLiteral("\u00d6L") << QStringList{"None", QStringLiteral("\u00d6l")} << none
            << ""
            << "Category already exists!";
        // Names are compared after the name rule, which turns "Dry/Goods" into "Dry_Goods".
        QTest::newRow("another row after the name rule")
            << "Dry/Goods" << QStringList{"Dry_Goods"} << none << ""
            << "Category already exists!";
        // A saved name still counts when its row has been deleted or renamed in the manager.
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
        // Its own name in another ASCII case is accepted.
        QTest::newRow("edit changes only the letter case")
            << "TOYS" << QStringList{"None", "Food"} << QStringList{"None", "Food", "Toys"}
            << "Toys"
            << "";
        // A new row being edited has no saved name and clashes with nothing here.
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
        // problem returns an empty string for an accepted name, and the refusal message otherwise.
        const QString problem = CategoryNameCheck(otherRows, stored, original).problem(name);
        if (refusal.isEmpty())
            QCOMPARE(problem, QString());
        else
            QVERIFY2(problem.contains(refusal), qPrintable(problem));
    }

    // The edited row's saved name, typed exactly (left as it is, say), is the row's own: it is
    // not refused for the other row whose name differs from it only in blanks at its ends, and
    // it keeps its blanks. Any other name loses its blanks and must stand for no other category.
    void nameCheckTakesTheRowsOwnNameAsItself_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("original");  // the row's saved name
        QTest::addColumn<QString>("stored");    // as the row keeps it, "" when refused
        const QString exists;
        QTest::newRow("untouched, plain") << "Tools"
                                          << "Tools"
                                          << "Tools";
        QTest::newRow("untouched, with the blank") << "Tools "
                                                   << "Tools "
                                                   << "Tools ";
        // A change of A-Z case to its own name keeps the blank, so "TOOLS " is stored.
        QTest::newRow("other case of A-Z") << "TOOLS "
                                           << "Tools "
                                           << "TOOLS ";
        // A name that is not exactly its own loses its end blanks: "Tools  " becomes "Tools",
        // which is this row's own name.
        QTest::newRow("its own name with a blank added") << "Tools  "
                                                         << "Tools"
                                                         << "Tools";
        // Typing exactly the other row's saved name is refused, whichever of the two rows is
        // edited.
        QTest::newRow("the other's name exactly") << "Tools"
                                                  << "Tools " << exists;
        QTest::newRow("the other's name exactly, from the plain one") << "Tools "
                                                                      << "Tools" << exists;
        // Blanks moved to the other end are no exact match, so the trimmed "Tools" belongs to the
        // other row.
        QTest::newRow("other blanks, named so by the other") << " Tools"
                                                             << "Tools " << exists;
    }
    void nameCheckTakesTheRowsOwnNameAsItself() {
        QFETCH(QString, typed);
        QFETCH(QString, original);
        QFETCH(QString, stored);
        // Both "Tools" and "Tools " are saved and listed, in either order; the other row
        // carries the one the edited row did not come from.
        const QString other = original == "Tools" ? "Tools " : "Tools";
        for (const QStringList& saved :
             {QStringList{"None", "Tools", "Tools "}, QStringList{"None", "Tools ", "Tools"}}) {
            // The other rows hold only None and the other Tools entry.
            const CategoryNameCheck check({"None", other}, saved, original);
            if (stored.isEmpty()) {
                QCOMPARE(check.problem(typed), CategoryNameCheck::kExists);
            } else {
                QCOMPARE(check.problem(typed), QString());
                // storedName keeps the exact own name, or its A-Z case, as typed, and trims
                // anything else.
                QCOMPARE(check.storedName(typed), stored);
            }
        }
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
        AlertRecorder alerts;
        const auto dialog = makeDialog(kind);
        // Food is both a row and a saved name. With no original, the check acts as it does for
        // New.
        dialog->setNameCheck(CategoryNameCheck({"Food"}, {"Food"}, QString()));
        dialog->EditField1->setText("FOOD");
        bool stayedOpen = false;
        ModalAnswer answer([&](QDialog* shown) {
            // Return on the refused "FOOD" must beep, show the message and leave the dialog up.
            QTest::keyClick(dialog->EditField1, Qt::Key_Return);
            stayedOpen = shown == dialog.get() && dialog->isVisible() && !dialog->btnreturn &&
                         dialog->EditField1->text() == "FOOD";
            dialog->EditField1->setText("Garden");
            // The same key then accepts the corrected name.
            QTest::keyClick(dialog->EditField1, Qt::Key_Return);
        });

        dialog->exec();

        QVERIFY(stayedOpen);
        QVERIFY(dialog->btnreturn);
        QVERIFY(dialog->isHidden());
        // Exactly one beep and one message, both from the first Return.
        QCOMPARE(alerts.events, (QStringList{"beep", "message: Category already exists!"}));
    }

    void emptyNameIsRefusedAndEscapeCancels() {
        AlertRecorder alerts;
        NewCatWin dialog;
        ModalAnswer answer([&](QDialog*) {
            // OK with an empty name is refused with a beep and a message, and the dialog stays up;
            // Escape then closes it unaccepted.
            dialog.PushButton1->click();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });

        dialog.exec();

        QVERIFY(!dialog.btnreturn);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
    }

    // Blanks at the ends are no part of a name, so blanks alone make none, in New and in Edit.
    void nameOfBlanksIsRefused() {
        AlertRecorder alerts;
        // The same blank name goes into both kinds, and each is refused with its own beep and
        // message.
        for (const QString kind : {"new", "edit"}) {
            const auto dialog = makeDialog(kind);
            dialog->EditField1->setText("  ");
            dialog->PushButton1->click();
            QVERIFY2(!dialog->btnreturn, qPrintable(kind));
        }
        QCOMPARE(alerts.beeps(), 2);
        QCOMPARE(alerts.messages(), QStringList(2, "Please enter a name for the category."));
    }

    void deleteDialogOffersTheRowsWithTheLastSelected() {
        // The constructor takes the rows to offer, and setCategory names the category being
        // removed in the message.
        chgCatWin dialog({"None", "Food", "Tools"});
        dialog.setCategory("Toys");
        QCOMPARE(dialog.windowTitle(), QString("Delete Category"));
        QCOMPARE(dialog.StaticText1->text(),
                 QString("The category \"Toys\" you're removing is not empty."));
        QCOMPARE(dialog.PopupMenu1->count(), 3);
        QCOMPARE(dialog.PopupMenu1->itemText(0), QString("None"));
        QCOMPARE(dialog.PopupMenu1->itemText(1), QString("Food"));
        // The last row offered is preselected.
        QCOMPARE(dialog.PopupMenu1->currentText(), QString("Tools"));
        // A picture is drawn on the canvas.
        QVERIFY(!dialog.Canvas1->pixmap().isNull());
    }

    void askTargetReturnsTheChosenRow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("target");  // -1 for none
        // Index 2 is "Tools", the preselected last row.
        QTest::newRow("OK without touching the pop-up") << "ok" << 2;
        QTest::newRow("another row chosen") << "first" << 0;
        QTest::newRow("Cancel") << "cancel" << -1;
        QTest::newRow("Escape") << "escape" << -1;
    }
    void askTargetReturnsTheChosenRow() {
        QFETCH(QString, action);
        QFETCH(int, target);
        AlertRecorder alerts;
        QString message;
        ModalAnswer answer([&](QDialog* shown) {
            // Any other modal dialog is left alone.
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

        // AskTarget shows the dialog modally and returns the chosen index, or nothing on Cancel or
        // Escape.
        const std::optional<int> chosen = chgCatWin::AskTarget("Toys", {"None", "Food", "Tools"});

        QCOMPARE(chosen.value_or(-1), target);
        QCOMPARE(message, QString("The category \"Toys\" you're removing is not empty."));
        // AskTarget beeps exactly once, whatever the answer.
        QCOMPARE(alerts.events, QStringList{"beep"});
    }

    // The manager's buffer: filled from the saved list, changed by New..., Edit... and Delete.
    void managerFillsItsRowsFromTheSavedList() {
        // Element 0 is a placeholder; the manager shows one row for each later entry.
        Globals::categories = {"", "None", "Food:1.5:", "Tools:0:0.05"};
        catWin& window = catWin::instance();
        QCOMPARE(window.ListBox1->rowCount(), 3);
        // The bare "None" keeps an empty fee and rate, and every row's original is its loaded
        // name.
        QCOMPARE(cellsOf(window.rows()[0]), (QStringList{"None", "", "", "None"}));
        QCOMPARE(cellsOf(window.rows()[1]), (QStringList{"Food", "1.5", "", "Food"}));
        QCOMPARE(cellsOf(window.rows()[2]), (QStringList{"Tools", "0", "0.05", "Tools"}));
        // Delete (PushButton4) and Edit (PushButton5) stay disabled until a row is selected.
        QVERIFY(!window.PushButton4->isEnabled());
        QVERIFY(!window.PushButton5->isEnabled());
        window.ListBox1->setSelected(1, true);
        QVERIFY(window.PushButton4->isEnabled());
        QVERIFY(window.PushButton5->isEnabled());
    }

    void managerNewAddsTheRowAsItWillBeStored_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QStringList>("cells");
        // The rate is typed in percent and kept as a fraction, so 7.25 gives 0.0725; an empty fee
        // becomes "0".
        QTest::newRow("name rule, percent to fraction")
            << "Dry/Goods"
            << ""
            << "7.25" << QStringList{"Dry_Goods", "0", "0.0725", ""};
        // Trimming covers a tab as well.
        QTest::newRow("blanks at the ends come off") << " Tools\t"
                                                     << ""
                                                     << "" << QStringList{"Tools", "0", "", ""};
        QTest::newRow("empty rate is the default rate") << "Nuts"
                                                        << "2.5"
                                                        << "" << QStringList{"Nuts", "2.5", "", ""};
        // A grouped fee "1,000" reads as 1000 and "8%" as 0.08. The original stays empty, marking
        // a new row.
        QTest::newRow("rate with its percent sign")
            << "Nuts"
            << "1,000"
            << "8%" << QStringList{"Nuts", "1000", "0.08", ""};
    }
    void managerNewAddsTheRowAsItWillBeStored() {
        QFETCH(QString, name);
        QFETCH(QString, fee);
        QFETCH(QString, rate);
        QFETCH(QStringList, cells);
        Globals::categories = {"", "None"};
        catWin& window = catWin::instance();
        ModalAnswer answer([&](QDialog* shown) {
            auto* dialog = qobject_cast<NewCatWin*>(shown);
            if (!dialog) return;
            dialog->EditField1->setText(name);
            dialog->EditField3->setText(fee);
            dialog->EditField2->setText(rate);
            dialog->PushButton1->click();
        });

        // PushButton1 opens the New dialog, which the callback fills and accepts.
        window.PushButton1->click();

        QCOMPARE(window.rows().size(), 2);
        QCOMPARE(cellsOf(window.rows()[1]), cells);
    }

    // A fee or rate that reads as no number is refused in the dialog, and no row is added.
    void managerRefusesNumbersThatReadNoOtherWay_data() {
        // Each case pairs one bad field with a good one.
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("rate");
        QTest::newRow("fee as a word") << "abc"
                                       << "7";
        QTest::newRow("fee with a decimal comma") << "1,5"
                                                  << "7";
        // A rate of blanks is refused, unlike an empty rate, which is accepted as the default.
        QTest::newRow("blank rate") << "1"
                                    << "  ";
        QTest::newRow("rate with text") << "1"
                                        << "7 percent";
    }
    void managerRefusesNumbersThatReadNoOtherWay() {
        QFETCH(QString, fee);
        QFETCH(QString, rate);
        AlertRecorder alerts;
        Globals::categories = {"", "None"};
        catWin& window = catWin::instance();
        bool stayed = false;
        ModalAnswer answer([&](QDialog* shown) {
            auto* dialog = qobject_cast<NewCatWin*>(shown);
            if (!dialog) return;
            dialog->EditField1->setText("Nuts");
            dialog->EditField3->setText(fee);
            dialog->EditField2->setText(rate);
            dialog->PushButton1->click();
            // Checked inside the callback, while the dialog is still shown.
            stayed = dialog->isVisible() && !dialog->btnreturn;
        });
        window.PushButton1->click();
        QVERIFY(stayed);
        QCOMPARE(alerts.beeps(), 1);
        QCOMPARE(alerts.messages().size(), 1);
        // Only the None row remains.
        QCOMPARE(window.rows().size(), 1);
    }

    void managerEditShowsTheRowAndRewritesIt_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("shown");  // name, fee, rate in percent
        QTest::addColumn<QStringList>("typed");  // empty: accepted unchanged
        QTest::addColumn<QStringList>("cells");
        // The bare None entry shows empty fields; accepted as it is, its fee becomes "0".
        QTest::newRow("first-start entry accepted unchanged")
            << 0 << QStringList{"None", "", ""} << QStringList()
            << QStringList{"None", "0", "", "None"};
        // The rate 0.0725 shows as "7.25". The new name passes through the name rule, and the
        // original stays "Tools".
        QTest::newRow("renamed, rate in percent")
            << 1 << QStringList{"Tools", "2", "7.25"} << QStringList{"Hand/Tools", "2", "8"}
            << QStringList{"Hand_Tools", "2", "0.08", "Tools"};
        QTest::newRow("own name in other letters")
            << 1 << QStringList{"Tools", "2", "7.25"} << QStringList{"TOOLS", "2", "7.25"}
            << QStringList{"TOOLS", "2", "0.0725", "Tools"};
    }
    void managerEditShowsTheRowAndRewritesIt() {
        QFETCH(int, row);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, cells);
        AlertRecorder alerts;
        Globals::categories = {"", "None", "Tools:2:0.0725"};
        catWin& window = catWin::instance();
        window.ListBox1->setSelected(row, true);
        QStringList seen;
        bool wholeNameSelected = false;
        ModalAnswer answer([&](QDialog* active) {
            auto* dialog = qobject_cast<EditCatWin*>(active);
            if (!dialog) return;
            seen = {dialog->EditField1->text(), dialog->EditField3->text(),
                    dialog->EditField2->text()};
            // The whole name must be selected when the dialog opens, so typing replaces it.
            wholeNameSelected = dialog->EditField1->selectedText() == dialog->EditField1->text();
            if (!typed.isEmpty()) {
                dialog->EditField1->setText(typed[0]);
                dialog->EditField3->setText(typed[1]);
                dialog->EditField2->setText(typed[2]);
            }
            dialog->PushButton1->click();
        });

        // A double-click on the list opens Edit for the selected row.
        window.ListBox1_DoubleClick();

        QCOMPARE(seen, shown);
        QVERIFY(wholeNameSelected);
        QCOMPARE(cellsOf(window.rows()[row]), cells);
        QCOMPARE(alerts.events, QStringList());
    }

    // Where the system writes a decimal comma, a typed one is the decimal point; the row keeps
    // the plain form, and the plain texts the Edit dialog shows read back as they are.
    void managerReadsATypedDecimalCommaInGerman_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("typed");  // name, fee, rate in percent; empty: unchanged
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("new") << false << QStringList{"Nuts", "1,50", "7,5"}
                             << QStringList{"Nuts", "1.5", "0.075", ""};
        // With German grouping, "1.234,50" reads as 1234.5.
        QTest::newRow("new, grouped fee") << false << QStringList{"Nuts", "1.234,50", "19"}
                                          << QStringList{"Nuts", "1234.5", "0.19", ""};
        QTest::newRow("edit") << true << QStringList{"Tools", "2,25", "7,25"}
                              << QStringList{"Tools", "2.25", "0.0725", "Tools"};
        // Accepted untouched, the row keeps the fee "2.5" and the rate 0.0725.
        QTest::newRow("edit accepted unchanged")
            << true << QStringList() << QStringList{"Tools", "2.5", "0.0725", "Tools"};
    }
    void managerReadsATypedDecimalCommaInGerman() {
        QFETCH(bool, edit);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, cells);
        // Reset in cleanup to the locale saved at start.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Globals::categories = {"", "None", "Tools:2.5:0.0725"};
        catWin& window = catWin::instance();
        ModalAnswer answer([&](QDialog* shown) {
            auto* dialog = qobject_cast<NewCatWin*>(shown);
            if (!dialog) return;
            if (!typed.isEmpty()) {
                dialog->EditField1->setText(typed[0]);
                dialog->EditField3->setText(typed[1]);
                dialog->EditField2->setText(typed[2]);
            }
            dialog->PushButton1->click();
        });

        if (edit) {
            window.ListBox1->setSelected(1, true);
            window.PushButton5->click();
        } else {
            window.PushButton1->click();
        }

        // New appends after Tools at index 2, while Edit rewrites index 1.
        const int row = edit ? 1 : 2;
        QCOMPARE(window.rows().size(), edit ? 2 : 3);
        QCOMPARE(cellsOf(window.rows()[row]), cells);
    }

    void managerEditRefusesAnotherCategorysName() {
        AlertRecorder alerts;
        Globals::categories = {"", "None", "Food:0:", "Tools:2:"};
        catWin& window = catWin::instance();
        // Row 2 is Tools; its new name "food" clashes with Food, which differs only in ASCII case.
        window.ListBox1->setSelected(2, true);
        ModalAnswer answer([&](QDialog* active) {
            auto* dialog = qobject_cast<EditCatWin*>(active);
            if (!dialog) return;
            dialog->EditField1->setText("food");
            dialog->PushButton1->click();
            // Escape after the refusal leaves without changing the row.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });

        window.PushButton5->click();

        QCOMPARE(alerts.messages(), QStringList{"Category already exists!"});
        QCOMPARE(cellsOf(window.rows()[2]), (QStringList{"Tools", "2", "", "Tools"}));
    }

    // A store holding "Tools" and "Tools " in either order: Edit on either, its name left as
    // it is, fee changed, OK, then the manager's OK. The fee lands on that category alone, in
    // its place; no table is made, dropped or emptied.
    void managerFeeEditLandsOnTheExactName_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("edited");
        // Each store holds both look-alike names, in one of two orders.
        const QStringList plainFirst{"None", "Tools:1:", "Tools :2:0.1"};
        const QStringList blankFirst{"None", "Tools :2:0.1", "Tools:1:"};
        QTest::newRow("\"Tools\" first, edit \"Tools\"") << plainFirst << "Tools";
        QTest::newRow("\"Tools\" first, edit \"Tools \"") << plainFirst << "Tools ";
        QTest::newRow("\"Tools \" first, edit \"Tools\"") << blankFirst << "Tools";
        QTest::newRow("\"Tools \" first, edit \"Tools \"") << blankFirst << "Tools ";
    }
    void managerFeeEditLandsOnTheExactName() {
        QFETCH(QStringList, entries);
        QFETCH(QString, edited);
        store_ = std::make_unique<TempStore>();
        AlertRecorder alerts;
        platform::Database& db = store_->db();
        // Skips None. Each later entry gets its own table, and each table receives one item below.
        for (const QString& entry : entries.sliced(1)) store_->addCategory(entry);
        store_->addItem("Tools", "Drill");
        store_->addItem("Tools ", "Wrench");
        QVERIFY(db.Commit());
        Main& main = Main::instance();
        main.buildCategory();
        catWin& window = catWin::instance();
        // The rows follow the saved order, None included, so the entry index is the row index.
        int row = 0;
        while (CategoryEntry::name(entries[row]) != edited) ++row;
        window.ListBox1->setSelected(row, true);
        QString shown;
        ModalAnswer answer([&](QDialog* active) {
            auto* dialog = qobject_cast<EditCatWin*>(active);
            if (!dialog) return;
            shown = dialog->EditField1->text();
            dialog->EditField3->setText("7");
            dialog->PushButton1->click();
        });

        window.PushButton5->click();

        // Edit shows the exact saved name, blank included.
        QCOMPARE(shown, edited);
        QCOMPARE(alerts.events, QStringList());
        QCOMPARE(window.rows()[row].name, edited);
        QCOMPARE(window.rows()[row].fee, QString("7"));

        // PushButton3 is the manager's OK. It applies the rows, and the window is then deleted
        // through a posted deferred-delete event.
        window.PushButton3->click();
        // Runs the pending deferred deletions so that exists() can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(!catWin::exists());
        QCOMPARE(alerts.events, QStringList());
        QStringList expected = entries;
        // Only the edited entry changes, and it stays in its place: editing "Tools " in the
        // plain-first store gives "Tools :7:0.1".
        expected[row] = CategoryEntry::compose(edited, "7", CategoryEntry::field(entries[row], 3));
        QCOMPARE(ItemStore::categoryEntries(db).value_or(QStringList()), expected);
        // The globals keep the placeholder in front of the reloaded entries.
        QCOMPARE(Globals::categories, QStringList{""} + expected);
        for (const auto& [table, item] : {std::pair<QString, QString>{"Tools", "Drill"},
                                          std::pair<QString, QString>{"Tools ", "Wrench"}}) {
            auto rows =
                db.SQLSelect("SELECT Name FROM " + platform::Database::QuoteIdentifier(table));
            // Each table still holds just its own item, so nothing was moved, emptied or dropped.
            QVERIFY(rows && rows->recordCount() == 1);
            QCOMPARE(rows->stringValue("Name"), item);
        }
    }

    void managerDeleteKeepsTheLastRow_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("messages");
        QTest::newRow("some rows") << QList<int>{0, 2} << QStringList{"Food"} << 0;
        // Deleting every row keeps the first one and shows one message.
        QTest::newRow("every row") << QList<int>{0, 1, 2} << QStringList{"None"} << 1;
    }
    void managerDeleteKeepsTheLastRow() {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, left);
        QFETCH(int, messages);
        AlertRecorder alerts;
        Globals::categories = {"", "None", "Food:0:", "Tools:2:"};
        catWin& window = catWin::instance();
        // The rows are selected together, and PushButton4 deletes them all at once.
        for (int row : selected) window.ListBox1->setSelected(row, true);

        window.PushButton4->click();

        QStringList names;
        for (const CategoryEditRow& row : window.rows()) names << row.name;
        QCOMPARE(names, left);
        QCOMPARE(alerts.messages().size(), messages);
    }

    // OK runs the apply on the item database, commits with the stamp, reloads the category list
    // and closes; a failed apply leaves everything as it was and the window open.
    void managerOkAppliesCommitsAndCloses_data() {
        QTest::addColumn<bool>("failing");
        QTest::newRow("applied") << false;
        QTest::newRow("failing insert") << true;
    }
    void managerOkAppliesCommitsAndCloses() {
        QFETCH(bool, failing);
        store_ = std::make_unique<TempStore>();
        AlertRecorder alerts;
        platform::Database& db = store_->db();
        // Food with its one item Apple, committed before the manager opens.
        store_->addCategory("Food:0:");
        QVERIFY(db.InsertRecord("Food", {{"Name", "Apple"}, {"Category", "Food"}}));
        // Refuses every insert into the category list table, so an apply that stores an entry
        // fails.
        if (failing)
            QVERIFY(
                db.SQLExecute("CREATE TRIGGER refuse BEFORE INSERT ON categorylist3750 "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        QVERIFY(db.Commit());
        Main& main = Main::instance();
        main.buildCategory();
        catWin& window = catWin::instance();
        // Renames row 1 through its name cell alone.
        window.ListBox1->setCell(1, 0, "Groceries");

        window.PushButton3->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY(!db.inTransaction());
        // The window is gone after success and still open after a failure.
        QCOMPARE(catWin::exists(), failing);
        if (failing) {
            QCOMPARE(Globals::categories, (QStringList{"", "None", "Food:0:"}));
            // No stamp is written when the apply fails.
            QVERIFY(!DatabaseStamp::read());
            QCOMPARE(alerts.messages().size(), 1);
            // The typed name survives in the window that stayed open.
            QCOMPARE(window.rows()[1].name, QString("Groceries"));
            return;
        }
        QCOMPARE(Globals::categories, (QStringList{"", "None", "Groceries:0:"}));
        // The stamp equals the store's last-update value after the commit.
        QCOMPARE(DatabaseStamp::read(), std::optional<double>(ItemStore::lastUpdate()));
        // Main's pop-up ends with the renamed category after the reload.
        QCOMPARE(main.PopupMenu3->itemText(main.PopupMenu3->count() - 1), QString("Groceries"));
        auto moved = db.SQLSelect("SELECT Category FROM Groceries WHERE Name = 'Apple'");
        QVERIFY(moved && moved->recordCount() == 1);
        QCOMPARE(alerts.events, QStringList());
    }
};

// QTEST_MAIN creates the QApplication that the dialogs and the clipboard need.
QTEST_MAIN(CategoryDialogsTest)
#include "CategoryDialogsTest.moc"
