#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "inventory/Main.h"
#include "platform/Alerts.h"
#include "pos/CartWin.h"
#include "shell/SettingsBinding.h"
#include "shell/cListbox.h"
#include "store/Globals.h"
#include "store/PasswordHash.h"
#include "store/SettingsFile.h"

void Globals::SavePref() {
    Main& main = Main::instance();
    SettingsValues v = SettingsBinding::currentValues(main);
    v.mainWidth = main.ExpandedWidth();
    v.detailCollapsed = main.DisclosureTriangle1->isChecked();
    // The cart's closing stores its list's sort column; the file takes the one in use now.
    const bool closeCart = Cartvisible && CartWin::exists();
    if (closeCart) v.shopcartList = CartWin::instance().ListBox1->sortedColumn();
    // An old clear password is written as its hash and kept so from now on.
    v.thePassword = PasswordHash::ensureHashed(thePassword);

    if (!SettingsFile::save(SettingsBinding::path(), v)) return;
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
    const SettingsFile::ReadResult read = SettingsFile::load(SettingsBinding::path(), v);
    if (!read.opened) {
        main.updateCategory();
        main.UpdateResults();
        main.show();
        return;
    }

    const int last = std::min({read.version, SettingsFile::kVersion, read.sectionsRead + 1});
    for (int section = 1; section <= last; ++section)
        SettingsBinding::applySection(section, v, section <= read.sectionsRead, main);
    if (PasswordHash::costsMoreThanOurs(thePassword)) {
        // Dropped rather than run, and so told only once: the next save writes no lock.
        thePassword.clear();
        platform::Alerts::message(QStringLiteral(
            "The lock password kept in the settings cannot be checked by this program, so "
            "changes are not locked now. Please set the password again in Settings."));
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
