#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include "store/SettingsValues.h"

class Main;

// Between the settings file and the running program: what Globals::SavePref writes is taken
// from Globals and the windows here, and what Globals::LoadPref reads is checked here before it
// reaches them, so that a file from another screen or another version cannot lose a window
// or select a row that is not there.
class SettingsBinding {
public:
    static QString path();

    // Applies one section's values.
    static void applySection(int section, const SettingsValues& v, Main& main);

    // Everything the file stores, as the program holds it now. The main window's width is its
    // current width; the save replaces it with the width with the detail pane shown.
    static SettingsValues currentValues(Main& main);

    // A window's frame kept reachable: it stays where it is while its top edge lies on one of
    // the screens' available areas with at least 50 pixels of its width (all of it when
    // narrower); otherwise it moves onto the main screen's area (the first of `screens`), as far
    // inside as its size allows. Its size is never changed.
    static QRect keepOnScreen(const QRect& frame, const QList<QRect>& screens);
    // The same against the screens attached now, the primary one first.
    static QRect keepOnScreen(const QRect& frame);

    // A row index kept within a list of `count` rows: outside it, `fallback`.
    static int rowWithin(int row, int first, int count, int fallback);

    // The currency as stored by versions that wrote a stray "Â" (U+00C2) before a symbol; the
    // pound sign, whose UTF-8 form starts with the same byte, keeps its bytes.
    static QString cleanCurrency(const QString& stored);
};
