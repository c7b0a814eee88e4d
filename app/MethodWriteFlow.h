#pragma once

#include <functional>
#include <string>

namespace core {
class Calibration;
struct CalibrationQuality;
}  // namespace core

class QPushButton;
class QWidget;

// The main dialog's side of writing a method: "Сохранить в метод" and "Отменить запись".
// Every box goes through ShowChoiceBox (app/MessageBoxes.h), so tests see and answer them.

// Writes the calibration's average coefficient into the method `title` ("" when none is chosen),
// through the confirmed path:
//   - refused with a message, nothing written, when a field does not hold a number within its
//     range (`fieldsAcceptable`: what is written is always made of what the fields show, and of
//     sensible masses), no level has a chromatogram that was read, the average is not a finite number above 0, or there is no
//     method to write into (no method folder, or none chosen);
//   - otherwise a confirmation names the method and its file, the coefficient stored in it now,
//     the new one with every digit that is written, and the verdict with its problems; for a
//     calibration that is not accepted it warns plainly and its default button writes nothing;
//   - refused with a message when the method's trend refuses it (the lab's TrendAction "refuse"
//     and K̄ beyond the action limits);
//   - a rule of the trend that fires is named in the confirmation, and writing then asks for the
//     operator's reason (typed; cancelled or empty, nothing is written), kept with the trend's
//     verdict in the audit line and the register;
//   - then the outcome is told: written (old → new, and where the method was kept), or exactly
//     why nothing was written.
// The method folder may be a share that does not answer, and the register a database across the
// network: the stored coefficient is read and the method written on threads of their own, never
// the window's; the confirmation and the outcome come on the window's thread when each has
// ended. What is written is the calibration as it was when asked (a copy), not what the dialog
// shows by then. `done`, when given, is called on the window's thread once it is all over
// (refused, declined or told), also when `parent` has gone meanwhile; the dialog keeps its write
// buttons disabled until then.
void SaveToMethodConfirmed(QWidget* parent, const std::string& title, bool fieldsAcceptable,
                           const core::Calibration& calibration, const core::CalibrationQuality& quality,
                           std::function<void()> done = {});

// Puts the newest kept copy of the method `title` back, after a confirmation that names the copy
// and the coefficient now and after; tells the outcome. The restore keeps the present method
// too, so it can itself be undone. Reads and writes off the window's thread, and calls `done`,
// as SaveToMethodConfirmed does.
void UndoLastMethodWrite(QWidget* parent, const std::string& title, std::function<void()> done = {});

// "Записать в журнал": enters the calibration in the lab's register without writing any method
// (a check calibration), the method `title` ("" when none is chosen) named in the record. Refused
// with a message, as a write is, when a field does not hold a number within its range, no level
// has a chromatogram that was read or the average is not a finite number above 0. The register is
// written on a thread of its own, never the window's: `button` is disabled until it is done, then
// the outcome is told (the record's number, or why nothing was recorded). `done`, when given, is
// called on the window's thread after the outcome was told (tests wait for it).
void RecordInRegister(QWidget* parent, QPushButton* button, const std::string& title, bool fieldsAcceptable,
                      const core::Calibration& calibration, const core::CalibrationQuality& quality,
                      std::function<void()> done = {});
