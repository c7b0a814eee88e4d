/*
 * Puts a finished calibration protocol before the operator. OfferProtocol refuses while a field is
 * unacceptable; otherwise it builds the protocol once, asks whether to save or print, and hands it
 * to SaveProtocol or PrintProtocol. Saving asks for a path through a replaceable chooser, draws
 * the PDF on the calling thread and writes it on another, while writesUnderWay lets
 * ProtocolBeingWritten report the write. The outcome comes back on the window's thread and, on
 * success, moves the session's last folder. Printing asks through a replaceable print setup and
 * paints straight onto the printer.
 */
#include "app/ProtocolFlow.h"

#include "app/MessageBoxes.h"
#include "app/OffWindowThread.h"
#include "app/SaveFolder.h"
#include "core/Calc.h"
#include "core/FileReplace.h"
#include "core/Quality.h"
#include "report/ProtocolPainter.h"
#include "report/ProtocolPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>

#include <atomic>
#include <string_view>

namespace {

constexpr const char* kContext = "ProtocolFlow";
constexpr const char* kCaption = QT_TRANSLATE_NOOP("ProtocolFlow", "Протокол градуировки");
constexpr const char* kQuestion =
    QT_TRANSLATE_NOOP("ProtocolFlow", "Сохранить протокол градуировки в файл PDF или напечатать его?");
constexpr const char* kSave = QT_TRANSLATE_NOOP("ProtocolFlow", "Сохранить PDF…");
constexpr const char* kPrint = QT_TRANSLATE_NOOP("ProtocolFlow", "Печать…");
constexpr const char* kCancel = QT_TRANSLATE_NOOP("ProtocolFlow", "Отмена");
constexpr const char* kSaveTitle = QT_TRANSLATE_NOOP("ProtocolFlow", "Сохранить протокол");
constexpr const char* kPdfFilter = QT_TRANSLATE_NOOP("ProtocolFlow", "Документы PDF (*.pdf)");
constexpr const char* kNotSaved = QT_TRANSLATE_NOOP("ProtocolFlow", "Протокол не сохранён:\n%1");
constexpr const char* kSaved = QT_TRANSLATE_NOOP("ProtocolFlow", "Протокол сохранён в файл\n%1");
constexpr const char* kNotPrinted = QT_TRANSLATE_NOOP("ProtocolFlow", "Протокол не напечатан: принтер недоступен.");
constexpr const char* kFieldsRefused = QT_TRANSLATE_NOOP(
    "ProtocolFlow", "Протокол не составлен: не во всех полях стоят допустимые числа; исправьте поле, отмеченное красным.");
constexpr int kResolution = 96;  // as the PDF: the chart's one-pixel lines 0.75 pt wide

// Indices into box.buttons as OfferProtocol fills it, so this order must match that list or
// ShowChoiceBox's answer maps to the wrong action.
enum Choice { kChoiceSave = 0, kChoicePrint = 1, kChoiceCancel = 2 };

QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

// The folder the last protocol was saved in during this session; at first DefaultSaveFolder().
QString& LastFolder() {
    // Computed on the first call only; after that, only a successful save changes it.
    static QString folder = DefaultSaveFolder();
    return folder;
}

// Gives nullopt when the dialog is cancelled or returns no file, otherwise the first selected
// file; setDefaultSuffix adds .pdf when the operator typed no suffix.
std::optional<QString> ChooseWithSaveDialog(QWidget* parent, const QString& suggestedPath) {
    QFileDialog dialog(parent, Tr(kSaveTitle), suggestedPath, Tr(kPdfFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The dialog writes the chosen printer and its settings into printer itself; only whether it was
// accepted is returned.
bool SetUpWithPrintDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// A function-local static, so the default is in place before any Set call and a replacement lasts
// until the next one.
ProtocolPathChooser& PathChooser() {
    static ProtocolPathChooser chooser = ChooseWithSaveDialog;
    return chooser;
}

PrintSetup& Printing() {
    static PrintSetup setup = SetUpWithPrintDialog;
    return setup;
}

void Tell(QWidget* parent, const QString& text, ChoiceBox::Icon icon = ChoiceBox::Icon::Warning) {
    ChoiceBox box;
    box.icon = icon;
    box.caption = Tr(kCaption);
    box.text = text;
    ShowChoiceBox(parent, box);
}

// Raised before each write starts and lowered in its completion callback.
std::atomic<int> writesUnderWay{0};

// The PDF is drawn here (fonts belong to the window's thread) and written on a thread of its own;
// the outcome comes back queued to the window's thread. A write that never ends (a dead share)
// keeps only its own thread.
void SaveProtocol(QWidget* parent, const core::Protocol& protocol) {
    // For example, with LastFolder() at /home/a/Documents and a default name N, the dialog opens
    // on /home/a/Documents/N.
    const QString suggested = LastFolder() + "/" + QString::fromStdString(core::DefaultProtocolFileName(protocol));
    const std::optional<QString> path = PathChooser()(parent, suggested);
    // Cancelling or an empty path ends the save silently, before the counter is touched.
    if (!path || path->isEmpty()) return;
    const QByteArray pdf = ProtocolPdf(protocol);
    const QString chosen = *path;
    // The callback may run after the parent is gone; owner then yields null and messages get no
    // parent.
    QPointer<QWidget> owner(parent);
    ++writesUnderWay;
    RunOffWindowThread(
        [chosen, pdf] {
            // Yields nullopt on success or the reason for the failure, which the callback below
            // receives.
            return core::ReplaceFileContents(chosen.toStdString(),
                                             std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
        },
        [owner, chosen](std::optional<std::string> failure) {
            // Lowered before any message is shown, on failure too, so ProtocolBeingWritten is
            // already false while the box is open.
            --writesUnderWay;
            QWidget* parent = owner.data();
            if (failure) {
                Tell(parent, Tr(kNotSaved).arg(QString::fromStdString(*failure)));
                return;
            }
            // Only a successful save moves where the next save dialog starts.
            LastFolder() = QFileInfo(chosen).absolutePath();
            Tell(parent, Tr(kSaved).arg(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath())),
                 ChoiceBox::Icon::Information);
        });
}

void PrintProtocol(QWidget* parent, const core::Protocol& protocol) {
    QPrinter printer;
    printer.setResolution(kResolution);
    SetUpProtocolPage(printer);
    printer.setDocName(QString::fromStdString(core::DefaultProtocolFileName(protocol)));
    // A cancelled print dialog ends silently; only a painter that cannot begin on the printer is
    // reported.
    if (!Printing()(parent, printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        Tell(parent, Tr(kNotPrinted));
        return;
    }
    PaintProtocol(painter, printer, protocol);
    painter.end();
}

}  // namespace

ProtocolPathChooser SetProtocolPathChooser(ProtocolPathChooser function) {
    // The current function is moved out first, so the caller gets back the one replaced and an
    // empty argument restores the save dialog; SetPrintSetup does the same for printing.
    ProtocolPathChooser previous = std::move(PathChooser());
    PathChooser() = function ? std::move(function) : ProtocolPathChooser(ChooseWithSaveDialog);
    return previous;
}

PrintSetup SetPrintSetup(PrintSetup function) {
    PrintSetup previous = std::move(Printing());
    Printing() = function ? std::move(function) : PrintSetup(SetUpWithPrintDialog);
    return previous;
}

bool ProtocolBeingWritten() { return writesUnderWay.load() > 0; }

void OfferProtocol(QWidget* parent, const core::Calibration& calibration, const core::CalibrationQuality& quality,
                   const std::string& methodTitle, bool fieldsAcceptable) {
    if (!fieldsAcceptable) {
        Tell(parent, Tr(kFieldsRefused));
        return;
    }
    const core::Protocol protocol = core::MakeProtocol(calibration, quality, methodTitle, core::ReadProtocolOrigin());
    ChoiceBox box;
    box.icon = ChoiceBox::Icon::Question;
    box.caption = Tr(kCaption);
    box.text = Tr(kQuestion);
    box.buttons = {Tr(kSave), Tr(kPrint), Tr(kCancel)};
    // Enter chooses saving and Escape cancelling, which the default branch ignores like any other
    // answer.
    box.defaultButton = kChoiceSave;
    box.escapeButton = kChoiceCancel;
    switch (ShowChoiceBox(parent, box)) {
        case kChoiceSave: SaveProtocol(parent, protocol); break;
        case kChoicePrint: PrintProtocol(parent, protocol); break;
        default: break;
    }
}
