#include <QComboBox>
#include <QDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "inventory/Main.h"
#include "platform/Alerts.h"
#include "pos/CartWin.h"
#include "shell/SettingsBinding.h"
#include "shell/cListbox.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/SettingsFile.h"

namespace {

void tellSettingsUnreadable(const QString& why) {
    platform::Alerts::beep();
    platform::Alerts::message(
        QStringLiteral("The settings file \"%1\" could not be read (%2). Quorvel runs with its "
                       "default settings and keeps the file as it is: changes to the settings "
                       "are not saved while it cannot be read.")
            .arg(QDir::toNativeSeparators(SettingsBinding::path()), why));
}

void tellSettingsKept() {
    platform::Alerts::message(
        QStringLiteral("The settings were not saved, so that the settings file \"%1\", which "
                       "could not be read, is kept as it is.")
            .arg(QDir::toNativeSeparators(SettingsBinding::path())));
}

void tellSaveRefused() {
    platform::Alerts::message(
        QStringLiteral("The settings were not saved: this user may not change the settings "
                       "file \"%1\", so it is kept as it is. The changes made to the settings "
                       "since Quorvel started are not in it.")
            .arg(QDir::toNativeSeparators(SettingsBinding::path())));
}

void tellSaveFailed(const QString& why) {
    platform::Alerts::beep();
    platform::Alerts::message(
        QStringLiteral("The settings could not be saved to \"%1\" (%2). The file keeps the "
                       "settings it held before: the changes made to the settings since Quorvel "
                       "started are not in it.")
            .arg(QDir::toNativeSeparators(SettingsBinding::path()), why));
}

// `why` completes "The lock password kept in the settings ...".
void tellPasswordUnchecked(const QString& why) {
    platform::Alerts::message(
        QStringLiteral("The lock password kept in the settings %1, so changes are not locked "
                       "now. The settings keep it as it is until you set the password again "
                       "in Settings.")
            .arg(why));
}

}  // namespace

void Globals::SavePref() {
    // Written now, the defaults would take the place of the shop's own settings for good.
    if (!settingsUnreadable.isEmpty()) {
        if (!settingsKeptTold) tellSettingsKept();
        settingsKeptTold = true;
        return;
    }
    Main& main = Main::instance();
    SettingsValues v = SettingsBinding::currentValues(main);
    v.mainWidth = main.ExpandedWidth();
    v.detailCollapsed = main.DisclosureTriangle1->isChecked();
    // The cart's closing stores its list's sort column; the file takes the one in use now.
    const bool closeCart = Cartvisible && CartWin::exists();
    if (closeCart) v.shopcartList = CartWin::instance().ListBox1->sortedColumn();
    // An old clear password is written as its hash and kept so from now on; a hash that cannot
    // be checked is written as it was read.
    v.thePassword = PasswordHash::ensureHashed(thePassword);

    const SettingsFile::Saved saved = SettingsFile::save(SettingsBinding::path(), v);
    if (!saved) {
        // Kept for the load that follows a rebuild, which would otherwise read the older
        // settings over the ones the user is working with.
        settingsNotSaved = v;
        if (saved.refused) {
            if (!settingsKeptTold) tellSaveRefused();
            settingsKeptTold = true;
        } else {
            tellSaveFailed(saved.why);
        }
        return;
    }
    thePassword = v.thePassword;
    if (closeCart)
        CartWin::instance().close();
    else
        Cartvisible = false;
}

void Globals::LoadPref() {
    Main& main = Main::instance();
    SettingsValues v = SettingsBinding::currentValues(main);
    v.popupMenu3Row = 0;
    v.listBox1Row = 0;
    int sections = SettingsFile::kVersion;
    if (settingsNotSaved) {
        v = *std::exchange(settingsNotSaved, std::nullopt);
    } else {
        const SettingsFile::ReadResult read = SettingsFile::load(SettingsBinding::path(), v);
        // Told once: a load after a rebuild that finds the file as unreadable says nothing new.
        if (!read.unreadable.isEmpty() && settingsUnreadable.isEmpty())
            tellSettingsUnreadable(read.unreadable);
        settingsUnreadable = read.unreadable;
        // A file read in part gives nothing: what a changed length moved cannot be told from
        // what is sound, the lock password least of all.
        if (!read.complete) {
            main.updateCategory();
            main.UpdateResults();
            main.show();
            return;
        }
        // A file that ends where the format lets it end leaves the later sections as they are.
        sections = read.sectionsRead;
    }

    const QString passwordBefore = thePassword;
    for (int section = 1; section <= sections; ++section)
        SettingsBinding::applySection(section, v, main);
    // A hash that cannot be checked is kept as it is, never run: one damaged in the file, or
    // one of higher costs, which a newer version may have written or a changed byte made. Told
    // once a run, as a load after a rebuild finds the same text.
    if (thePassword != passwordBefore) {
        if (PasswordHash::isDamaged(thePassword))
            tellPasswordUnchecked(QStringLiteral("is damaged and cannot be checked"));
        else if (PasswordHash::costsMoreThanOurs(thePassword))
            tellPasswordUnchecked(QStringLiteral("cannot be checked by this program"));
    }

    main.isLoading = true;
    main.updateCategory();
    // The categories are not loaded yet at start-up, so a saved category row may not exist.
    QComboBox* scope = main.PopupMenu3;
    scope->setCurrentIndex(v.popupMenu3Row < scope->count() ? v.popupMenu3Row : -1);
    if (scope->currentIndex() == -1 || scope->currentIndex() == 2) scope->setCurrentIndex(0);
    main.dontupdate = false;
    main.UpdateResults();
    main.ListBox1->setListIndex(v.listBox1Row);
    main.show();
    main.Timer2->start();
}
