/*
 * Lets the operator save a chromatogram as an ANDI/AIA netCDF file or as a CSV table.
 * OfferChromatogramExport asks for a path through a replaceable chooser and remembers that path's
 * folder for the next suggestion. It then writes the file on a worker through RunOffWindowThread
 * and tells the outcome in a choice box, back on the window's thread. The chooser lives in a
 * function-local static that SetExportPathChooser swaps, so a test can answer without a dialog.
 * The format follows the chosen path's suffix alone.
 */
#include "app/ChromatogramExport.h"

#include "app/MessageBoxes.h"
#include "app/OffWindowThread.h"
#include "app/SaveFolder.h"
#include "core/AndiExport.h"
#include "core/CsvExport.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <chrono>

namespace {

constexpr const char* kContext = "ChromatogramExport";
constexpr const char* kCaption = QT_TRANSLATE_NOOP("ChromatogramExport", "Экспорт хроматограммы");
constexpr const char* kAndiFilter = QT_TRANSLATE_NOOP("ChromatogramExport", "Файлы ANDI/AIA netCDF (*.cdf)");
constexpr const char* kCsvFilter = QT_TRANSLATE_NOOP("ChromatogramExport", "Таблицы CSV (*.csv)");
constexpr const char* kExported = QT_TRANSLATE_NOOP("ChromatogramExport", "Хроматограмма сохранена в файл:\n%1");
constexpr const char* kNotExported = QT_TRANSLATE_NOOP("ChromatogramExport", "Хроматограмма не сохранена:\n%1");

// The QT_TRANSLATE_NOOP strings above only mark texts for extraction; the lookup in context
// kContext happens here, at run time.
QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

// The folder the last export went to during this session; at first DefaultSaveFolder().
QString& LastFolder() {
    // A function-local static is built on first use, so DefaultSaveFolder is asked once per
    // session and later exports start from the folder last chosen.
    static QString folder = DefaultSaveFolder();
    return folder;
}

// The check ignores case, so "run.CSV" is written as CSV; any other path, ".cdf" among them, is
// written as ANDI.
bool IsCsv(const QString& path) { return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

std::optional<QString> ChooseWithSaveDialog(QWidget* parent, const QString& suggestedPath) {
    QFileDialog dialog(parent, Tr(kCaption), suggestedPath, Tr(kAndiFilter) + QStringLiteral(";;") + Tr(kCsvFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("cdf"));
    // Picking a filter changes the suffix the dialog adds to a name typed without one: with the
    // CSV filter, "run" becomes "run.csv".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.csv")) ? QStringLiteral("csv") : QStringLiteral("cdf"));
    });
    dialog.selectFile(suggestedPath);
    // A cancelled dialog, or one with nothing selected, gives nullopt, which the caller takes as
    // no export.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

ExportPathChooser& PathChooser() {
    static ExportPathChooser chooser = ChooseWithSaveDialog;
    return chooser;
}

std::optional<std::string> Write(const std::string& path, const chromatogram::ChromatogramFile& file, bool csv) {
    try {
        // Both writers return nullopt on success or the text of a failure. Only std::bad_alloc is
        // caught here, and it is turned into such a text with the path in front.
        if (csv) return core::WriteSignalCsv(path, file);
        // The ANDI file is stamped with the time of the write, cut down to whole seconds.
        const core::AndiExportOptions options{std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
        return core::WriteAndiFile(path, file, options);
    } catch (const std::bad_alloc&) {
        return path + ": not enough memory";
    }
}

void Tell(QWidget* parent, const QString& path, const std::optional<std::string>& failure) {
    ChoiceBox box;
    box.icon = failure ? ChoiceBox::Icon::Warning : ChoiceBox::Icon::Information;
    box.caption = Tr(kCaption);
    box.text = failure ? Tr(kNotExported).arg(QString::fromStdString(*failure)) : Tr(kExported).arg(path);
    ShowChoiceBox(parent, box);
}

}  // namespace

ExportPathChooser SetExportPathChooser(ExportPathChooser function) {
    // The current chooser is moved out so that it can be returned. An empty `function` puts the
    // save dialog back, so PathChooser is never left empty.
    ExportPathChooser previous = std::move(PathChooser());
    PathChooser() = function ? std::move(function) : ExportPathChooser(ChooseWithSaveDialog);
    return previous;
}

bool OfferChromatogramExport(QWidget* parent, std::shared_ptr<const chromatogram::ChromatogramFile> file,
                             std::function<void(const std::optional<std::string>& failure)> finished) {
    // With no file nothing is offered; false tells the caller that no write started and no
    // `finished` call will come.
    if (!file) return false;
    // Suggestion: the last folder, plus the source's name without its last suffix, plus ".cdf".
    // For example, "/in/a.b.raw" with the last folder "/out" gives "/out/a.b.cdf".
    const QString suggested = LastFolder() + "/" + QFileInfo(QString::fromStdString(file->path)).completeBaseName() + ".cdf";
    const std::optional<QString> chosen = PathChooser()(parent, suggested);
    if (!chosen || chosen->isEmpty()) return false;
    const QString path = *chosen;
    // The folder is remembered as soon as a path is chosen, before the write and whatever its
    // result.
    LastFolder() = QFileInfo(path).absolutePath();

    // The continuation is made here, on the window's thread; the worker only moves it into the
    // event queue of the application, which outlives every window.
    auto done = [window = QPointer<QWidget>(parent), path, finished = std::move(finished)](std::optional<std::string> failure) {
        // If the window closed while the file was written, the QPointer is null: no box is shown
        // and `finished` is not called.
        if (!window) return;
        Tell(window, path, failure);
        if (finished) finished(failure);
    };
    // The worker holds its own shared_ptr to the file, so the data outlives a window closed
    // meanwhile. The path and the format are worked out before the thread starts.
    RunOffWindowThread([file = std::move(file), target = path.toStdString(), csv = IsCsv(path)] { return Write(target, *file, csv); },
                       std::move(done));
    // True means a write has started; its result arrives later through `finished`.
    return true;
}
