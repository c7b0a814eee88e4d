#pragma once

#include "core/Protocol.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace core {
class Calibration;
struct CalibrationQuality;
}

class QPrinter;
class QWidget;

// The main dialog's "Протокол…": the calibration protocol saved as a PDF or printed. The question
// and the messages go through ShowChoiceBox (app/MessageBoxes.h); the file chooser and the print
// dialog through functions tests replace.

// Where the operator saves the PDF: the full path, or nothing when cancelled. By default a save
// dialog for PDF files that starts at `suggestedPath` and asks before it replaces a file.
using ProtocolPathChooser = std::function<std::optional<QString>(QWidget* parent, const QString& suggestedPath)>;
// Whether to print on `printer`, once the operator has chosen the printer and its settings. By
// default the system's print dialog.
using PrintSetup = std::function<bool(QWidget* parent, QPrinter& printer)>;
// Each puts `function` in place (an empty one brings the default back) and returns the one replaced.
ProtocolPathChooser SetProtocolPathChooser(ProtocolPathChooser function);
PrintSetup SetPrintSetup(PrintSetup function);

// "Протокол…": makes the protocol of `calibration` as judged in `quality`, for the method
// `methodTitle` ("" when none is chosen), asks whether to save it as a PDF or print it, and does
// so. Reads no chromatogram: the figures, passports and hashes are those of the calculation's
// pass, which the dialog runs afresh for the protocol (so that they come from the files as they
// are now). A PDF is written whole or not at all (a file of that name stays as it was), on a
// thread of its own, since the folder chosen may be a share that stops answering: the outcome is
// told once the write has ended, and the window goes on meanwhile. A failure to save or to print
// is told with its reason. Refused with a message, and nothing made, while a field does not hold
// a number within its range (`fieldsAcceptable`): the protocol's inputs are always the ones the
// fields show.
void OfferProtocol(QWidget* parent, const core::Calibration& calibration, const core::CalibrationQuality& quality,
                   const std::string& methodTitle, bool fieldsAcceptable);

// Whether a PDF the operator chose to save is still being written.
bool ProtocolBeingWritten();
