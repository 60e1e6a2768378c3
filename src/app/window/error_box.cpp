/*
 * Shows the program's modal message boxes, or hands their text to a replacement function when one
 * is installed. Four function-local statics hold the replacements, one per kind of box. Each Show
 * or Ask function tests its own first and builds a real QMessageBox only while that one is empty.
 * The Set functions swap a replacement in and return the previous one, so a caller can put it
 * back.
 */
#include "app/window/error_box.h"

#include <QMessageBox>
#include <utility>

namespace ondulix {
namespace {
BoxShower& ErrorShower() {
    static BoxShower shower;
    return shower;
}
BoxShower& NoticeShower() {
    static BoxShower shower;
    return shower;
}
QuestionAnswerer& Answerer() {
    static QuestionAnswerer answerer;
    return answerer;
}
SaveAnswerer& SaveAnswers() {
    static SaveAnswerer answerer;
    return answerer;
}
}  // namespace

// Compares character codes: "Disk full" gains a period, while "Stop!" stays because '!' (0x21)
// sorts below '.' (0x2E). The empty test must come first, since back() needs a character.
QString WithPeriod(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + QChar('.');
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    const QString text = WithPeriod(message);
    // The replacement gets the text with its period, just as the real box would show it.
    if (ErrorShower()) return ErrorShower()(parent, text);
    QMessageBox::critical(parent, QStringLiteral("Ondulix"), text, QMessageBox::Ok);
}

void ShowNoticeBox(QWidget* parent, const QString& message) {
    if (NoticeShower()) return NoticeShower()(parent, message);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ondulix"), message, QMessageBox::Ok, parent);
    box.exec();
}

bool AskQuestionBox(QWidget* parent, const QString& question) {
    if (Answerer()) return Answerer()(parent, question);
    // Any result other than Yes counts as false.
    return QMessageBox::question(parent, QStringLiteral("Ondulix"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QuestionAnswerer SetQuestionBoxAnswerer(QuestionAnswerer answerer) {
    return std::exchange(Answerer(), std::move(answerer));
}

SaveAnswer AskSaveBox(QWidget* parent, const QString& question) {
    if (SaveAnswers()) return SaveAnswers()(parent, question);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ondulix"), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::Save;
        case QMessageBox::Discard:
            return SaveAnswer::Discard;
        // Covers Esc as well as the Cancel button, since Cancel is the escape button.
        default:
            return SaveAnswer::Cancel;
    }
}

SaveAnswerer SetSaveBoxAnswerer(SaveAnswerer answerer) { return std::exchange(SaveAnswers(), std::move(answerer)); }

BoxShower SetErrorBoxShower(BoxShower shower) { return std::exchange(ErrorShower(), std::move(shower)); }
BoxShower SetNoticeBoxShower(BoxShower shower) { return std::exchange(NoticeShower(), std::move(shower)); }

}  // namespace ondulix
