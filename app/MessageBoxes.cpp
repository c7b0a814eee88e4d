/*
 * Implements the replaceable choice box and text question. Each goes through a std::function in a
 * function-local static, which holds the Qt dialog until a Set function swaps it and returns the
 * previous one. ShowChoiceBox and AskText only forward to whatever is installed.
 */
#include "app/MessageBoxes.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

QMessageBox::Icon PlatformIcon(ChoiceBox::Icon icon) {
    switch (icon) {
    case ChoiceBox::Icon::Information: return QMessageBox::Information;
    case ChoiceBox::Icon::Warning: return QMessageBox::Warning;
    case ChoiceBox::Icon::Question: return QMessageBox::Question;
    }
    // Reached only by a value outside the three enumerators.
    return QMessageBox::NoIcon;
}

int ShowPlatformChoiceBox(QWidget* parent, const ChoiceBox& box) {
    QMessageBox message(PlatformIcon(box.icon), box.caption, box.text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < box.buttons.size(); ++i)
        // The first button is the action, the others decline it: the platform orders them so.
        buttons.push_back(
            message.addButton(box.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    // A box without buttons is not shown, and -1 is returned.
    if (buttons.empty()) return -1;
    // defaultButton and escapeButton index the buttons in the order they were added, left to
    // right.
    message.setDefaultButton(buttons.at(static_cast<size_t>(box.defaultButton)));
    message.setEscapeButton(buttons.at(static_cast<size_t>(box.escapeButton)));
    message.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (message.clickedButton() == buttons[i]) return static_cast<int>(i);
    // If no listed button was clicked, the box was closed another way, and that counts as the
    // escape button.
    return box.escapeButton;
}

ChoiceBoxFunction& ChoiceBoxHandler() {
    static ChoiceBoxFunction show = ShowPlatformChoiceBox;
    return show;
}

std::optional<QString> AskPlatformText(QWidget* parent, const TextQuestion& question) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, question.caption, question.text, QLineEdit::Normal, {}, &ok);
    // Cancel gives nullopt; OK with an empty field gives an empty string instead.
    if (!ok) return std::nullopt;
    return text;
}

TextQuestionFunction& TextQuestionHandler() {
    static TextQuestionFunction ask = AskPlatformText;
    return ask;
}

}  // namespace

TextQuestionFunction SetTextQuestionFunction(TextQuestionFunction ask) {
    TextQuestionFunction previous = std::move(TextQuestionHandler());
    // An empty `ask` puts the platform's input dialog back, so the handler is never left empty.
    TextQuestionHandler() = ask ? std::move(ask) : TextQuestionFunction(AskPlatformText);
    return previous;
}

std::optional<QString> AskText(QWidget* parent, const TextQuestion& question) {
    return TextQuestionHandler()(parent, question);
}

ChoiceBoxFunction SetChoiceBoxFunction(ChoiceBoxFunction show) {
    ChoiceBoxFunction previous = std::move(ChoiceBoxHandler());
    ChoiceBoxHandler() = show ? std::move(show) : ChoiceBoxFunction(ShowPlatformChoiceBox);
    return previous;
}

int ShowChoiceBox(QWidget* parent, const ChoiceBox& box) { return ChoiceBoxHandler()(parent, box); }
