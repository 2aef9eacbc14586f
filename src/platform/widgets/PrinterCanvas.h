#pragma once

#include <QPainter>
#include <QString>
#include <memory>

#include "platform/PainterCanvas.h"

class QPrinter;
class QWidget;

namespace platform {

// The canvas of a print job on a QPrinter: the system's print service or, with an output file
// name set, a PDF file. The job starts when the canvas is made and ends when it goes.
class PrinterCanvas : public PrintCanvas {
public:
    // Starts the job; none when the printer cannot take it (no printer, no file).
    static std::unique_ptr<PrinterCanvas> open(QPrinter& printer);
    // A job as the print commands start one: `printer` set up from the stored `setup` text (none
    // when empty), a PDF file instead of the printer when `pdfFile` names one (tests), the print
    // dialog over `parent` first when `askFirst`. None when the dialog is cancelled or the
    // printer cannot take the job (then `failed`, when given, is set); `printer` keeps what the
    // dialog chose.
    static std::unique_ptr<PrinterCanvas> start(QPrinter& printer, const QString& setup,
                                                const QString& pdfFile, bool askFirst,
                                                QWidget* parent, bool* failed = nullptr);
    ~PrinterCanvas() override;

    QSizeF pageSize() const override;
    int resolution() const override;
    void setFont(const QString& family, int size, bool bold = false) override;
    double lineHeight() const override;
    double textWidth(const QString& line) const override;
    void drawText(double x, double y, const QString& text) override;
    void drawPicture(const QImage& picture, double x, double y) override;
    void newPage() override;

    // The printer's setup as the settings keep it (PageSetupText), and back. Applying a text
    // that does not read changes nothing and gives false; a printer name that is no printer
    // here leaves the printer chosen.
    static QString setupText(const QPrinter& printer);
    static bool applySetupText(const QString& text, QPrinter& printer);

private:
    PrinterCanvas() = default;

    QPainter painter_;
    std::unique_ptr<PainterCanvas> canvas_;
};

}  // namespace platform
