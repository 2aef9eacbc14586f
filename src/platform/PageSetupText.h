#pragma once

#include <QPageLayout>
#include <QString>
#include <optional>

namespace platform {

// A page setup as the settings keep it: our own versioned text of the printer's name and the
// page layout ("PageSetup 1", then one "name=value" line each for the printer, the page size,
// the orientation, the units and the margins). A text that does not read whole is none.
struct PageSetupText {
    QString printerName;
    QPageLayout layout;

    QString text() const;
    static std::optional<PageSetupText> read(const QString& text);
};

}  // namespace platform
