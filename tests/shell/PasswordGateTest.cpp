/*
 * Tests the password gate: Globals::AskPassword with the aPassword prompt, the sPassword dialog
 * that chooses what to store, and the PasswordHash helpers that hash, verify and classify a stored
 * value. Globals::thePassword is the shared state every test sets first and every dialog reads, so
 * init and cleanupTestCase reset it to empty. A ModalAnswer holds a callback that acts on the
 * modal dialog while AskPassword waits, and its seen flag tells the test whether a dialog was
 * answered at all. An AlertRecorder counts the alerts raised meanwhile, so wrong attempts can be
 * matched to beeps.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

#include "platform/Alerts.h"
#include "settings/aPassword.h"
#include "settings/sPassword.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "support/AlertRecorder.h"
#include "support/windows/ModalAnswer.h"

namespace {

// Marks an attempt that presses Cancel instead of typing; the answer callback compares each
// attempt with it before anything is typed.
const QString kCancel = QStringLiteral("<cancel>");

}  // namespace

class PasswordGateTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function, so no test inherits a password left by
    // another.
    void init() { Globals::thePassword.clear(); }
    void cleanupTestCase() { Globals::thePassword.clear(); }

    // With no password in force the gate returns true straight away: the callback never runs, and
    // no alert is raised.
    void noPasswordLetsThroughWithoutDialog() {
        AlertRecorder alerts;
        ModalAnswer answer([](QDialog*) {});
        QVERIFY(Globals::AskPassword());
        QVERIFY(!answer.seen);
        QVERIFY(alerts.events.isEmpty());
    }

    // Each attempt is typed and OK pressed; "<cancel>" presses Cancel instead.
    void gateAsksUntilRightPasswordOrCancel_data() {
        // The password in force, whether it is stored hashed or kept in the clear, the attempts in
        // order, and what AskPassword must return.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("hashed");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("result");

        QTest::newRow("right password") << "s3cret" << true << QStringList{"s3cret"} << true;
        QTest::newRow("old clear password") << "s3cret" << false << QStringList{"s3cret"} << true;
        QTest::newRow("wrong then right")
            << "s3cret" << true << QStringList{"nope", "s3cret"} << true;
        QTest::newRow("empty field is wrong")
            << "s3cret" << true << QStringList{"", "s3cret"} << true;
        QTest::newRow("letter case counts")
            << "s3cret" << true << QStringList{"S3CRET", kCancel} << false;
        QTest::newRow("old clear, prefix only")
            << "s3cret" << false << QStringList{"s3cre", kCancel} << false;
        QTest::newRow("cancel after wrong attempts")
            << "s3cret" << true << QStringList{"nope", "nope", "nope", kCancel} << false;
        QTest::newRow("cancel at once") << "s3cret" << true << QStringList{kCancel} << false;
        // Spaces are not trimmed: "" and "  " are both wrong against three spaces, so two wrong
        // attempts come before the third is accepted.
        QTest::newRow("blanks are a password")
            << "   " << true << QStringList{"", "  ", "   "} << true;
    }
    void gateAsksUntilRightPasswordOrCancel() {
        QFETCH(QString, password);
        QFETCH(bool, hashed);
        QFETCH(QStringList, attempts);
        QFETCH(bool, result);
        // With hashed false the clear text is stored as an older version kept it, and the gate
        // must accept that as well.
        Globals::thePassword = hashed ? PasswordHash::hash(password) : password;
        AlertRecorder alerts;

        // The callback runs while AskPassword is still modal, so it can only report through these
        // captured flags.
        bool startedEmpty = false;
        bool masked = false;
        int wrongKeptOpenAndCleared = 0;
        ModalAnswer answer([&](QDialog* d) {
            auto* dialog = qobject_cast<aPassword*>(d);
            // qobject_cast gives null for any other dialog, which is then left unanswered.
            if (!dialog) return;
            startedEmpty = dialog->EditField1->text().isEmpty();
            masked = dialog->EditField1->echoMode() == QLineEdit::Password;
            for (const QString& attempt : attempts) {
                if (attempt == kCancel) {
                    dialog->PushButton2->click();
                    return;
                }
                // Clearing first makes each attempt stand alone, whatever the field held after the
                // previous one.
                dialog->EditField1->clear();
                QTest::keyClicks(dialog->EditField1, attempt);
                dialog->PushButton1->click();
                // A wrong attempt counts only if the dialog stayed open and emptied its field; a
                // right one closes it.
                if (dialog->isVisible() && dialog->EditField1->text().isEmpty())
                    ++wrongKeptOpenAndCleared;
            }
        });

        QCOMPARE(Globals::AskPassword(), result);
        QVERIFY(answer.seen);
        QVERIFY(startedEmpty);
        QVERIFY(masked);
        // Every attempt is wrong except a final right one and the cancel markers; "cancel after
        // wrong attempts" gives 4 - 0 - 1 = 3, and "wrong then right" gives 2 - 1 - 0 = 1.
        const int wrong = static_cast<int>(attempts.size()) - (result ? 1 : 0) -
                          static_cast<int>(attempts.count(kCancel));
        QCOMPARE(wrongKeptOpenAndCleared, wrong);
        // Each wrong attempt beeps once, and beeps are the only alerts, so events matches the same
        // count.
        QCOMPARE(alerts.beeps(), wrong);
        QCOMPARE(alerts.events.size(), wrong);
    }

    // Return and Enter both act as OK with the right password typed, while Escape rejects even
    // though the field holds the right password.
    void returnAndEscapeAnswerTheDialog_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("result");
        QTest::newRow("Return presses OK") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter presses OK") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << false;
    }
    void returnAndEscapeAnswerTheDialog() {
        QFETCH(int, key);
        QFETCH(bool, result);
        Globals::thePassword = PasswordHash::hash("s3cret");
        ModalAnswer answer([key](QDialog* d) {
            auto* dialog = qobject_cast<aPassword*>(d);
            if (!dialog) return;
            QTest::keyClicks(dialog->EditField1, "s3cret");
            // The key travels through the data table as an int and is cast back to Qt::Key here.
            QTest::keyClick(dialog->EditField1, Qt::Key(key));
        });
        QCOMPARE(Globals::AskPassword(), result);
        QVERIFY(answer.seen);
    }

    // A success is not remembered: the second call shows the prompt again with an empty field and
    // btnreturn false.
    void everyUseAsksAfresh() {
        Globals::thePassword = PasswordHash::hash("s3cret");
        AlertRecorder alerts;
        {
            // The braces end first before second is made, so the two answers never exist at the
            // same time.
            ModalAnswer first([](QDialog* d) {
                auto* dialog = qobject_cast<aPassword*>(d);
                if (!dialog) return;
                QTest::keyClicks(dialog->EditField1, "s3cret");
                dialog->PushButton1->click();
            });
            QVERIFY(Globals::AskPassword());
        }
        bool startedEmpty = false;
        ModalAnswer second([&](QDialog* d) {
            auto* dialog = qobject_cast<aPassword*>(d);
            if (!dialog) return;
            startedEmpty = dialog->EditField1->text().isEmpty() && !dialog->btnreturn;
            dialog->PushButton2->click();
        });
        QVERIFY(!Globals::AskPassword());
        QVERIFY(second.seen);
        QVERIFY(startedEmpty);
    }

    // The dialog is built while a clear "old" is in force, then the password changes; OK must
    // compare with the value in force when it is pressed.
    void okComparesWithThePasswordInForceNow() {
        Globals::thePassword = "old";
        aPassword dialog;
        Globals::thePassword = PasswordHash::hash("new");
        QTest::keyClicks(dialog.EditField1, "old");
        dialog.PushButton1->click();
        QVERIFY(!dialog.btnreturn);
        // Nothing clears the field here, so this relies on a wrong OK emptying it, as the gate
        // test checks.
        QTest::keyClicks(dialog.EditField1, "new");
        dialog.PushButton1->click();
        QVERIFY(dialog.btnreturn);
    }

    // Equal text gives two different hashes, so a salt is mixed in, yet both verify; a trailing
    // space or an empty field does not.
    void hashIsSaltedArgon2idWithoutTheClearText() {
        const QString first = PasswordHash::hash("s3cret");
        const QString second = PasswordHash::hash("s3cret");
        QVERIFY(first.startsWith("$argon2id$"));
        QVERIFY(!first.contains("s3cret"));
        QVERIFY(first != second);
        QVERIFY(PasswordHash::verify(first, "s3cret"));
        QVERIFY(PasswordHash::verify(second, "s3cret"));
        QVERIFY(!PasswordHash::verify(first, "s3cret "));
        QVERIFY(!PasswordHash::verify(first, ""));
    }

    void ensureHashedTurnsAnOldClearPasswordIntoAHash() {
        // A non-ASCII letter and a space survive hashing, ensureHashed leaves a hash unchanged,
        // and an empty value stays empty, so no lock stays no lock.
        const QString hashed = PasswordHash::ensureHashed("p\u00E4ss word");
        QVERIFY(PasswordHash::isHash(hashed));
        QVERIFY(!hashed.contains("p\u00E4ss"));
        QVERIFY(PasswordHash::verify(hashed, "p\u00E4ss word"));
        QVERIFY(!PasswordHash::verify(hashed, "pass word"));
        QCOMPARE(PasswordHash::ensureHashed(hashed), hashed);
        QCOMPARE(PasswordHash::ensureHashed(QString()), QString());
    }

    // What the Settings window stores after "Set Password...", and that no clear text shows.
    void setPasswordChoosesWhatToStore_data() {
        QTest::addColumn<QString>("inForce");  // "hash", "clear" (an old one) or "none"
        QTest::addColumn<QString>("typed");    // "<keep>" leaves the field as it opened
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("stored");  // "<in force>", "" or the clear text hashed

        // Markers for the typed and stored columns: keep leaves the field as it opened, and in
        // force means passwordToStore returns the old value unchanged.
        const QString keep = QStringLiteral("<keep>");
        const QString same = QStringLiteral("<in force>");
        QTest::newRow("OK untouched keeps the password") << "hash" << keep << true << same;
        QTest::newRow("old clear one is kept unseen") << "clear" << keep << true << same;
        QTest::newRow("emptied removes the lock") << "hash"
                                                  << "" << true << "";
        QTest::newRow("typing replaces the password") << "hash"
                                                      << "n3w" << true << "n3w";
        QTest::newRow("typing replaces an old clear one") << "clear"
                                                          << "n3w" << true << "n3w";
        QTest::newRow("no lock yet, new password") << "none"
                                                   << "n3w" << true << "n3w";
        // With no lock, an untouched OK stores nothing, since the field opened empty.
        QTest::newRow("no lock, OK untouched") << "none" << keep << true << "";
        // The stored column is not read for a cancel, because the test returns once btnreturn is
        // checked.
        QTest::newRow("cancel") << "hash"
                                << "n3w" << false << "";
    }
    void setPasswordChoosesWhatToStore() {
        QFETCH(QString, inForce);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, stored);
        // Sets up the three states: a fresh hash, a clear password from an older version, or no
        // lock.
        Globals::thePassword = inForce == "hash"    ? PasswordHash::hash("s3cret")
                               : inForce == "clear" ? QStringLiteral("s3cret")
                                                    : QString();
        const QString before = Globals::thePassword;

        sPassword dialog;
        QLineEdit* field = dialog.EditField1;
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The field opens filled exactly when a password is in force, yet shows neither its clear
        // text nor the stored value itself.
        QCOMPARE(field->text().isEmpty(), before.isEmpty());
        QVERIFY(!field->text().contains("s3cret"));
        QVERIFY(before.isEmpty() || field->text() != before);
        // All of the opening text is selected, so typed keys replace it rather than add to it.
        QCOMPARE(field->selectedText(), field->text());

        // An empty typed value clears the field, keep touches nothing, and anything else is typed
        // over the selection.
        if (typed.isEmpty())
            field->clear();
        else if (typed != "<keep>")
            QTest::keyClicks(field, typed);
        (ok ? dialog.PushButton1 : dialog.PushButton2)->click();

        QCOMPARE(dialog.btnreturn, ok);
        // Neither button changes thePassword; the caller gets the new value only through
        // passwordToStore.
        QCOMPARE(Globals::thePassword, before);
        if (!ok) return;
        // After OK the field is emptied, so no text is left behind in the widget.
        QVERIFY(field->text().isEmpty());
        const QString result = dialog.passwordToStore();
        if (stored == "<in force>") {
            QCOMPARE(result, before);
        } else if (stored.isEmpty()) {
            QVERIFY(result.isEmpty());
        } else {
            // Typed text is stored hashed, and the hash is for the new text, not for the old one.
            QVERIFY(PasswordHash::isHash(result));
            QVERIFY(PasswordHash::verify(result, stored));
            QVERIFY(!PasswordHash::verify(result, "s3cret"));
        }
    }

    // Whatever edit the stand-in of the password in force gets first, no bullet of it is ever
    // hashed: what the user typed is the new password, and nothing typed removes the lock.
    void editingTheStandInNeverKeepsABullet_data() {
        QTest::addColumn<QString>("keys");  // named keys in braces, anything else typed
        QTest::addColumn<QString>("stored");
        // End then Backspace removes part of the opening text but types nothing, so the result is
        // empty, as for a cleared field.
        QTest::newRow("End, Backspace") << "{End}{Backspace}"
                                        << "";
        QTest::newRow("typing after it") << "{End}n3w"
                                         << "n3w";
        QTest::newRow("typing before it") << "{Home}n3w"
                                          << "n3w";
        QTest::newRow("one bullet deleted inside, then typing") << "{End}{Left}{Left}{Backspace}ab"
                                                                << "ab";
        QTest::newRow("Delete at the start") << "{Home}{Delete}"
                                             << "";
    }
    void editingTheStandInNeverKeepsABullet() {
        QFETCH(QString, keys);
        QFETCH(QString, stored);
        // Names the braces may hold; each maps to the key it sends.
        const QHash<QString, Qt::Key> named{{"End", Qt::Key_End},
                                            {"Home", Qt::Key_Home},
                                            {"Left", Qt::Key_Left},
                                            {"Backspace", Qt::Key_Backspace},
                                            {"Delete", Qt::Key_Delete}};
        Globals::thePassword = PasswordHash::hash("s3cret");
        sPassword dialog;
        QLineEdit* field = dialog.EditField1;
        // Splits keys into "{Name}" tokens and runs of other text;
        // "{End}{Left}{Left}{Backspace}ab" gives four named keys, then "ab" typed.
        static const QRegularExpression parts("\\{(\\w+)\\}|[^{]+");
        for (const QRegularExpressionMatch& part : parts.globalMatch(keys)) {
            if (part.captured(1).isEmpty())
                QTest::keyClicks(field, part.captured(0));
            else
                QTest::keyClick(field, named.value(part.captured(1)));
        }
        // Once any edit is made, the field holds no bullet character.
        QVERIFY(!field->text().contains(QChar(0x2022)));
        dialog.PushButton1->click();
        QVERIFY(dialog.btnreturn);
        const QString result = dialog.passwordToStore();
        if (stored.isEmpty()) {
            QVERIFY(result.isEmpty());
            return;
        }
        QVERIFY(PasswordHash::verify(result, stored));
        // Checks that the stored hash is not for the typed text with one to eight bullets in front
        // of it.
        for (int bullets = 1; bullets <= 8; ++bullets)
            QVERIFY(!PasswordHash::verify(result, QString(bullets, QChar(0x2022)) + stored));
    }

    // A letter typed whole or as a base and its accent is the same letter, whichever way the
    // password was set, kept in the clear by an older version, or hashed.
    void passwordsCompareInComposedForm_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("hashed");
        // The same words with each accented letter as one code point, then as a base letter
        // followed by a combining accent.
        const QString composed = QStringLiteral("caf\u00E9 cr\u00E8me");
        const QString decomposed = QStringLiteral("cafe\u0301 cre\u0300me");
        QTest::newRow("set composed, typed decomposed") << composed << decomposed << true;
        QTest::newRow("set decomposed, typed composed") << decomposed << composed << true;
        QTest::newRow("old clear, typed decomposed") << composed << decomposed << false;
        QTest::newRow("old clear decomposed, typed composed") << decomposed << composed << false;
    }
    void passwordsCompareInComposedForm() {
        QFETCH(QString, set);
        QFETCH(QString, typed);
        QFETCH(bool, hashed);
        const QString stored = hashed ? PasswordHash::hash(set) : set;
        QVERIFY(PasswordHash::verify(stored, typed));
        QVERIFY(PasswordHash::verify(stored, set));
        // Accents still count, so the same words without them fail.
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("cafe creme")));
    }

    // A hash asking for more than ours, or one whose parameters no longer read, is never run
    // and locks nothing; ours and cheaper ones are checked as always.
    void hashThatCannotBeCheckedIsNeverRun_data() {
        QTest::addColumn<QString>("from");  // the cost parameters of our own hash...
        QTest::addColumn<QString>("to");    // ...replaced by these
        // How kindOf must classify the edited hash.
        QTest::addColumn<PasswordHash::Stored>("kind");
        using S = PasswordHash::Stored;
        QTest::newRow("ours") << ""
                              << "" << S::Hash;
        QTest::newRow("less memory") << "m=65536,"
                                     << "m=32768," << S::Hash;
        QTest::newRow("a gigabyte of memory") << "m=65536,"
                                              << "m=1048576," << S::Costlier;
        QTest::newRow("more passes") << ",t=2,"
                                     << ",t=3," << S::Costlier;
        QTest::newRow("more lanes") << ",p=1$"
                                    << ",p=4$" << S::Costlier;
        QTest::newRow("memory not a number") << "m=65536,"
                                             << "m=lots," << S::Damaged;
        QTest::newRow("memory past 64 bits") << "m=65536,"
                                             << "m=99999999999999999999999," << S::Damaged;
        QTest::newRow("a parameter missing") << ",p=1$"
                                             << "$" << S::Damaged;
    }
    void hashThatCannotBeCheckedIsNeverRun() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(PasswordHash::Stored, kind);
        QString stored = PasswordHash::hash("s3cret");
        // hash() writes these cost parameters, and each row edits them by plain text replacement.
        QVERIFY(stored.contains("$m=65536,t=2,p=1$"));
        if (!from.isEmpty()) stored.replace(from, to);
        QCOMPARE(PasswordHash::kindOf(stored), kind);
        // Only a sound hash with costs no higher than ours counts as one that can be checked.
        const bool checked = kind == PasswordHash::Stored::Hash;
        // A hash that cannot be checked does not lock, so the owner is never asked for a password
        // no verify could accept.
        QCOMPARE(PasswordHash::locks(stored), checked);
        // ensureHashed returns every kind unchanged, so none of them is hashed again as if it were
        // clear text.
        QCOMPARE(PasswordHash::ensureHashed(stored), stored);
        if (to == "m=32768,") return;  // changed parameters no longer match the hash itself
        QCOMPARE(PasswordHash::verify(stored, "s3cret"), checked);

        Globals::thePassword = stored;
        AlertRecorder alerts;
        // The answer rejects whatever dialog appears, so a checkable hash makes AskPassword return
        // false, and any other kind returns true without a dialog.
        ModalAnswer answer([](QDialog* d) { d->reject(); });
        QCOMPARE(Globals::AskPassword(), !checked);
        QCOMPARE(answer.seen, checked);
    }

    // A hash damaged in the file is never taken for a password that an older version kept in
    // the clear: it is not hashed at a save, so the owner is not locked out by a password no
    // one knows, and it locks nothing. What an owner could have typed stays a clear password.
    void damagedHashIsNoClearPassword_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<PasswordHash::Stored>("kind");
        using S = PasswordHash::Stored;
        const QString hash = PasswordHash::hash("s3cret");
        const QString rest = hash.mid(10);  // after "$argon2id$"
        QTest::newRow("a letter changed") << "$argon2xd$" + rest << S::Damaged;
        QTest::newRow("the first $ changed") << "#argon2id$" + rest << S::Damaged;
        QTest::newRow("the last $ changed") << "$argon2id#" + rest << S::Damaged;
        QTest::newRow("a capital") << "$Argon2id$" + rest << S::Damaged;
        QTest::newRow("a letter dropped") << "$argon2d$" + rest << S::Damaged;
        QTest::newRow("the first $ dropped") << "argon2id$" + rest << S::Damaged;
        QTest::newRow("a character added") << "$argon22id$" + rest << S::Damaged;
        QTest::newRow("cut after its name") << "$argon2id" << S::Damaged;
        QTest::newRow("cut after the prefix") << "$argon2id$" << S::Damaged;
        // Forty characters end inside the salt, before the digest.
        QTest::newRow("cut in its salt") << hash.left(40) << S::Damaged;
        QTest::newRow("its last character cut") << hash.chopped(1) << S::Damaged;
        QTest::newRow("another name") << "$scrypt$" + rest << S::Damaged;
        QTest::newRow("a NUL inside") << hash.left(50) + QChar(0) + hash.mid(51) << S::Damaged;
        QTest::newRow("sound") << hash << S::Hash;
        QTest::newRow("a word") << "s3cret" << S::Clear;
        QTest::newRow("a dollar sign") << "$" << S::Clear;
        QTest::newRow("dollars and letters") << "$argon$" << S::Clear;
        // Rows one edit away from the prefix are damaged, but this one differs by two characters
        // and, like "$argon$", counts as clear text.
        QTest::newRow("two characters off") << "$argon3xd$secret" << S::Clear;
        QTest::newRow("a sentence about it") << "argon 2 is a gas" << S::Clear;
        QTest::newRow("none") << "" << S::NoLock;
    }
    void damagedHashIsNoClearPassword() {
        QFETCH(QString, stored);
        QFETCH(PasswordHash::Stored, kind);
        using S = PasswordHash::Stored;
        QCOMPARE(PasswordHash::kindOf(stored), kind);
        QCOMPARE(PasswordHash::isDamaged(stored), kind == S::Damaged);
        // Only a clear password is hashed on writing; every other kind is written back as it was
        // read.
        const QString written = PasswordHash::ensureHashed(stored);
        if (kind == S::Clear)
            QVERIFY(PasswordHash::verify(written, stored));
        else
            QCOMPARE(written, stored);
        // verify succeeds for a sound hash of "s3cret", or for a clear password equal to the typed
        // text.
        QCOMPARE(PasswordHash::verify(stored, "s3cret"), kind == S::Hash || stored == "s3cret");

        // Only a password that can be checked is asked for.
        const bool asks = kind == S::Clear || kind == S::Hash;
        // As in the costlier case, a rejected prompt returns false, and no prompt returns true.
        Globals::thePassword = stored;
        ModalAnswer answer([](QDialog* d) { d->reject(); });
        QCOMPARE(Globals::AskPassword(), !asks);
        QCOMPARE(answer.seen, asks);
    }
};

// Supplies main, which creates the application object the widgets need and runs every private slot
// as a test.
QTEST_MAIN(PasswordGateTest)
#include "PasswordGateTest.moc"
