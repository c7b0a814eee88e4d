/*
 * Runs the operator's side of three changes: writing a calibration coefficient into a method file,
 * returning a method to its newest kept copy, and recording a calibration in the register. Each
 * flow first checks, on the window's thread, whether it can go on, and tells why not. It then
 * reads or writes through RunOffWindowThread and comes back to the window's thread for the
 * confirmation and the outcome box. Windows are held by QPointer, so a window closed meanwhile
 * gets no box. Each path through a flow ends by calling the caller's `done`, when one is given.
 */
#include "app/MethodWriteFlow.h"

#include "core/NumberText.h"

#include "app/MessageBoxes.h"
#include "app/OffWindowThread.h"
#include "app/Translated.h"
#include "core/Calc.h"
#include "core/MethodFile.h"
#include "core/MethodHistory.h"
#include "core/MethodWrite.h"
#include "core/Quality.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QDateTime>
#include <QTimeZone>
#include <QFileInfo>

#include <cmath>
#include <fstream>
#include <optional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

// The boxes' texts, in the language the program speaks (context "MethodWriteTexts"); the reasons
// and notices of the calibration core and the method file come as its messages, translated in
// their own contexts.
struct MethodWriteTexts {
    // Gives the struct a static tr in the context "MethodWriteTexts" without making it a QObject.
    Q_DECLARE_TR_FUNCTIONS(MethodWriteTexts)
};

namespace {

// This name goes as the origin of every write and record these flows make.
constexpr const char* kProgram = "ostrel";

// The name of the executable file without its extension, the caption of every box.
QString Caption() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Every digit that is written: the shortest text that reads back as the same double.
QString ExactNumber(double value) {
    // NaN is spelled out here; ShortestText gets only other values.
    if (std::isnan(value)) return QStringLiteral("NaN");
    return QString::fromStdString(core::ShortestText(value));
}

QString Stored(const core::StoredCoefficient& stored) {
    // If the stored coefficient could not be read, its translated fault is shown in place of a
    // number.
    return stored.fault == core::MethodFault::None ? ExactNumber(stored.value)
                                                   : Translated(core::MethodFaultMessage(stored.fault));
}

void Tell(QWidget* parent, ChoiceBox::Icon icon, const QString& text) {
    ChoiceBox box;
    box.icon = icon;
    box.caption = Caption();
    box.text = text;
    ShowChoiceBox(parent, box);
}

// Asks before a change; true when the operator chose `action`.
bool Confirm(QWidget* parent, ChoiceBox::Icon icon, const QString& text, const QString& action, const QString& decline,
             bool actionIsDefault) {
    ChoiceBox box;
    box.icon = icon;
    box.caption = Caption();
    box.text = text;
    box.buttons = {action, decline};
    // Enter chooses the action only when actionIsDefault is true; Esc or closing the box always
    // declines, and only index 0 returns true.
    box.defaultButton = actionIsDefault ? 0 : 1;
    box.escapeButton = 1;
    return ShowChoiceBox(parent, box) == 0;
}

// Why there is no method to write into, or "" when `title` names one.
QString NoMethod(const std::string& title) {
    // The method folder is checked first, so a missing setting or folder is reported even when the
    // title is also empty.
    switch (core::CheckMethodFolder()) {
    case core::MethodFault::NoMethodFolder:
        return MethodWriteTexts::tr("папка методов не задана (значение MethodPath в настройках)");
    case core::MethodFault::MethodFolderMissing:
        return MethodWriteTexts::tr("папка методов «%1» не найдена").arg(Utf8(core::MethodFolder()));
    default: break;
    }
    if (title.empty())
        return MethodWriteTexts::tr("метод не выбран (в папке методов «%1» нет методов)").arg(Utf8(core::MethodFolder()));
    return {};
}

// True as soon as one level's file has been read.
bool AnyLevelRead(const core::Calibration& calibration) {
    for (int k = 0; k < core::CalibrationTable::kLevelCount; ++k)
        if (calibration.table[k].file == core::LevelFile::Read) return true;
    return false;
}

// Why the calibration cannot be acted on, or "" when it can.
QString CalibrationRefusal(bool fieldsAcceptable, const core::Calibration& calibration) {
    if (!fieldsAcceptable)
        return MethodWriteTexts::tr(
            "не во всех полях стоят допустимые числа; исправьте поле, отмеченное красным, и сохраните снова");
    if (!AnyLevelRead(calibration)) return MethodWriteTexts::tr("ни на одном уровне нет прочитанной хроматограммы");
    const double average = calibration.averageCoefficient;
    // NaN and infinities fail isfinite, and zero or a negative value fails the second test; an
    // average of 0 is refused, with "0" in the text.
    if (!std::isfinite(average) || average <= 0)
        return MethodWriteTexts::tr("средний градуировочный коэффициент (%1) не является положительным числом")
            .arg(ExactNumber(average));
    return {};
}

// Why the calibration cannot be written at all, or "" when it can be offered.
QString SaveRefusal(const std::string& title, bool fieldsAcceptable, const core::Calibration& calibration) {
    const QString refusal = CalibrationRefusal(fieldsAcceptable, calibration);
    // A problem with the calibration itself is told before a missing method.
    return refusal.isEmpty() ? NoMethod(title) : refusal;
}

// The reason a change was refused, with the register's own words where it could not be reached.
QString FaultReason(const core::MethodWriteReport& report) {
    QString reason = Translated(core::MethodFaultMessage(report.fault));
    // The folder is named only when it is missing; the register's error is added whenever there is
    // one.
    if (report.fault == core::MethodFault::MethodFolderMissing)
        reason += QStringLiteral(" (%1)").arg(Utf8(core::MethodFolder()));
    if (!report.registerError.empty()) reason += QStringLiteral(" (%1)").arg(Utf8(report.registerError));
    return reason;
}

QString Bullets(const std::vector<core::CalibrationProblem>& problems) {
    QString text;
    for (const core::CalibrationProblem& problem : problems)
        text += QStringLiteral("\n  • ") + Translated(core::ProblemMessage(problem));
    return text;
}

QString Verdict(const core::CalibrationQuality& quality) {
    // A calibration that is not accepted gets the warning, its reasons, and the advice against
    // writing.
    if (!quality.accepted)
        return MethodWriteTexts::tr("ВНИМАНИЕ: градуировка НЕ принята:") + Bullets(quality.reasons) +
               MethodWriteTexts::tr(
                   "\nЗаписывать этот коэффициент в метод не следует: по нему будут считаться все "
                   "результаты анализов.");
    if (!quality.reasons.empty())
        return MethodWriteTexts::tr("Градуировка принята, с замечаниями:") + Bullets(quality.reasons);
    return MethodWriteTexts::tr("Градуировка принята.");
}

QString Notices(const core::MethodWriteReport& report) {
    QString text;
    for (const core::MethodWriteNotice& notice : report.trailNotices)
        text += QStringLiteral("\n\n") + Translated(core::NoticeMessage(notice));
    return text;
}

// What is told after a save or a restore.
void TellOutcome(QWidget* parent, const core::MethodWriteReport& report, const QString& done, const QString& notDone) {
    const QString method = Utf8(report.title);
    if (report.Written()) {
        // A successful change is an information box, or a warning when trail notices came with it;
        // it shows the old and new values and the backup's path.
        Tell(parent, report.trailNotices.empty() ? ChoiceBox::Icon::Information : ChoiceBox::Icon::Warning,
             done.arg(method) +
                 MethodWriteTexts::tr("\nБыло: %1\nСтало: %2\nПрежний файл метода сохранён: %3")
                     .arg(Stored(report.oldCoefficient), Stored(report.newCoefficient), Utf8(report.backup)) +
                 Notices(report));
        return;
    }
    const QString reason = FaultReason(report);
    Tell(parent, ChoiceBox::Icon::Warning,
         notDone.arg(method) +
             MethodWriteTexts::tr(": %1.\nФайл метода: %2\nМетод не изменён.").arg(reason, Utf8(report.path)) +
             Notices(report));
}

// A kept copy's stamp ("20261210T101500Z", UTC) in local time, as the language writes dates:
// "10.12.2026 13:15:00" in Russian. A stamp that is no time stays as it is.
QString CopyTime(const std::string& stamp) {
    // left(15) drops the zone letter after the seconds, which the format cannot parse. The parsed
    // time is then marked as UTC before it is turned into local time.
    QDateTime utc = QDateTime::fromString(Utf8(stamp).left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!utc.isValid()) return Utf8(stamp);
    utc.setTimeZone(QTimeZone::utc());
    return utc.toLocalTime().toString(MethodWriteTexts::tr("dd.MM.yyyy HH:mm:ss"));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void SaveToMethodConfirmed(QWidget* parent, const std::string& title, bool fieldsAcceptable,
                           const core::Calibration& calibration, const core::CalibrationQuality& quality,
                           std::function<void()> done) {
    // Refusals are told before anything is read, and `done` still runs.
    if (const QString refusal = SaveRefusal(title, fieldsAcceptable, calibration); !refusal.isEmpty()) {
        Tell(parent, ChoiceBox::Icon::Warning, MethodWriteTexts::tr("Коэффициент не записан: %1.").arg(refusal));
        if (done) done();
        return;
    }
    // When the trend refuses the coefficient, writing is not even offered; the reasons follow the
    // message.
    if (quality.trend.refuses) {
        Tell(parent, ChoiceBox::Icon::Warning,
             MethodWriteTexts::tr("Коэффициент не записан: средний коэффициент за границей действия тренда метода, "
                                  "а лаборатория запрещает такую запись (TrendAction).") +
                 Bullets(quality.reasons));
        if (done) done();
        return;
    }
    // What is written is what the operator confirmed: the calibration as it is now, kept apart
    // from the dialog, which may calculate again while the method is read and written.
    struct Write {
        std::string title;
        core::Calibration calibration;
        core::CalibrationQuality quality;
    };
    // One const snapshot is shared by the read's continuation and the write's worker.
    auto write = std::make_shared<const Write>(Write{title, calibration, quality});
    const QString path = Utf8(core::MethodFilePath(title));
    // The method's present coefficient is read on a worker so that the question can show it beside
    // the new one.
    RunOffWindowThread(
        [title] { return core::ReadStoredCoefficient(title); },
        [window = QPointer<QWidget>(parent), write, path, done](core::StoredCoefficient stored) {
            const double coefficient = write->calibration.averageCoefficient;
            const QString question =
                MethodWriteTexts::tr(
                    "Записать градуировочный коэффициент в метод «%1»?\n\nФайл метода: %2\nСейчас в методе: %3\n"
                    "Будет записано: %4\n\n")
                    .arg(Utf8(write->title), path, Stored(stored), ExactNumber(coefficient)) +
                Verdict(write->quality);
            // Capturing `done` by reference is enough: finish is used only while this continuation
            // runs.
            const auto finish = [&done] {
                if (done) done();
            };
            // An accepted calibration is asked with a question icon, and Enter writes. One not
            // accepted gets a warning icon, and Enter declines.
            if (!window || !Confirm(window, write->quality.accepted ? ChoiceBox::Icon::Question : ChoiceBox::Icon::Warning,
                                    question, MethodWriteTexts::tr("Записать"), MethodWriteTexts::tr("Не записывать"),
                                    write->quality.accepted))
                return finish();
            // A coefficient off the method's trend is written only with the operator's reason on record.
            std::string reason;
            if (core::TrendAsksForReason(write->quality)) {
                const std::optional<QString> typed = AskText(
                    window, {Caption(), MethodWriteTexts::tr("Коэффициент выходит из тренда метода. Укажите причину записи:")});
                // The window is checked again after the input dialog, since it may have closed
                // while the operator typed.
                if (!typed || !window) return finish();
                // The reason is trimmed, so a reason of spaces alone counts as none and is
                // refused.
                reason = typed->trimmed().toStdString();
                if (reason.empty()) {
                    Tell(window, ChoiceBox::Icon::Warning,
                         MethodWriteTexts::tr("Коэффициент не записан: причина записи не указана."));
                    return finish();
                }
            }
            RunOffWindowThread(
                [write, coefficient, reason] {
                    return core::SaveCoefficient(write->title, coefficient,
                                                 core::WriteOrigin{kProgram, &write->calibration, &write->quality, reason,
                                                                   core::TrendVerdictJson(write->quality.trend)});
                },
                [window, done](core::MethodWriteReport report) {
                    // `done` runs even when the window is gone and no box is shown.
                    if (window)
                        TellOutcome(window, report, MethodWriteTexts::tr("Коэффициент записан в метод «%1»."),
                                    MethodWriteTexts::tr("Коэффициент не записан в метод «%1»"));
                    if (done) done();
                });
        });
}

void UndoLastMethodWrite(QWidget* parent, const std::string& title, std::function<void()> done) {
    if (const QString refusal = NoMethod(title); !refusal.isEmpty()) {
        Tell(parent, ChoiceBox::Icon::Warning, MethodWriteTexts::tr("Отменять нечего: %1.").arg(refusal));
        if (done) done();
        return;
    }
    const std::vector<core::KeptCopy> copies = core::ListKeptCopies(title);
    if (copies.empty()) {
        Tell(parent, ChoiceBox::Icon::Information,
             MethodWriteTexts::tr("Отменять нечего: копий метода «%1» до записи в него нет.").arg(Utf8(title)));
        if (done) done();
        return;
    }
    // The newest copy is the last one listed; it is copied so that the lambdas below keep it.
    const core::KeptCopy newest = copies.back();
    struct Coefficients {
        core::StoredCoefficient now, after;
    };
    RunOffWindowThread(
        [title, newest] {
            // Both values are read on the worker: the method's present coefficient and the one in
            // the kept copy's bytes.
            return Coefficients{core::ReadStoredCoefficient(title), core::StoredCoefficientOf(ReadFile(newest.path))};
        },
        [window = QPointer<QWidget>(parent), title, newest, done](Coefficients coefficients) {
            const QString question =
                MethodWriteTexts::tr(
                    "Отменить последнюю запись в метод «%1»?\n\nМетод будет возвращён к копии, сохранённой %2:\n%3\n"
                    "Сейчас в методе: %4\nПосле отмены: %5\n\nНынешний файл метода тоже будет сохранён, так что "
                    "отмену можно отменить.")
                    .arg(Utf8(title), CopyTime(newest.stamp), Utf8(newest.path), Stored(coefficients.now),
                         Stored(coefficients.after));
            // Restoring is offered with "Отмена" as the default, so Enter does not restore.
            if (!window || !Confirm(window, ChoiceBox::Icon::Question, question, MethodWriteTexts::tr("Вернуть копию"),
                                    MethodWriteTexts::tr("Отмена"), false)) {
                if (done) done();
                return;
            }
            // The restore's origin carries only the program name: no calibration, quality or
            // reason.
            RunOffWindowThread([title, newest] { return core::RestoreMethod(title, newest.path, core::WriteOrigin{kProgram}); },
                               [window, newest, done](core::MethodWriteReport report) {
                                   if (window)
                                       TellOutcome(window, report,
                                                   MethodWriteTexts::tr("Метод «%1» возвращён к копии от ") +
                                                       CopyTime(newest.stamp) + ".",
                                                   MethodWriteTexts::tr("Запись в метод «%1» не отменена"));
                                   if (done) done();
                               });
        });
}

void RecordInRegister(QWidget* parent, QPushButton* button, const std::string& title, bool fieldsAcceptable,
                      const core::Calibration& calibration, const core::CalibrationQuality& quality,
                      std::function<void()> done) {
    if (const QString refusal = CalibrationRefusal(fieldsAcceptable, calibration); !refusal.isEmpty()) {
        Tell(parent, ChoiceBox::Icon::Warning, MethodWriteTexts::tr("Градуировка не записана в журнал: %1.").arg(refusal));
        if (done) done();
        return;
    }
    // The button stays off until the report arrives. A QPointer guards it in case it is deleted
    // first.
    if (button) button->setEnabled(false);
    auto tell = [window = QPointer<QWidget>(parent), button = QPointer<QPushButton>(button),
                 done = std::move(done)](const core::MethodWriteReport& report) {
        if (button) button->setEnabled(true);
        if (window) {
            if (report.fault == core::MethodFault::None)
                Tell(window, report.trailNotices.empty() ? ChoiceBox::Icon::Information : ChoiceBox::Icon::Warning,
                     MethodWriteTexts::tr("Градуировка записана в журнал градуировок, запись № %1.")
                             .arg(report.registerId) +
                         Notices(report));
            else
                Tell(window, ChoiceBox::Icon::Warning,
                     MethodWriteTexts::tr("Градуировка не записана в журнал: %1.").arg(FaultReason(report)) +
                         Notices(report));
        }
        if (done) done();
    };
    RunOffWindowThread(
        [title, calibration = std::make_shared<const core::Calibration>(calibration),
         quality = std::make_shared<const core::CalibrationQuality>(quality)] {
            return core::RecordCalibration(title, core::WriteOrigin{kProgram, calibration.get(), quality.get(), {},
                                                                   core::TrendVerdictJson(quality->trend)});
        },
        std::move(tell));
}
