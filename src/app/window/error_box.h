// The program's one error box: critical icon, OK button, title "Ondulix".
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ondulix {

// The message as the box shows it: a period is appended unless the text
// already ends in one or in a character that sorts before it.
QString WithPeriod(const QString& message);

// Shows the error box. Tests replace the shower to see what would be shown.
void ShowErrorBox(QWidget* parent, const QString& message);
void ShowNoticeBox(QWidget* parent, const QString& message);
using BoxShower = std::function<void(QWidget* parent, const QString& text)>;
// Returns the previous shower; pass nullptr to go back to the real boxes.
BoxShower SetErrorBoxShower(BoxShower shower);
BoxShower SetNoticeBoxShower(BoxShower shower);

// Asks a Yes/No question, No by default; true for Yes. Tests replace the
// answerer to see the question and give the answer.
bool AskQuestionBox(QWidget* parent, const QString& question);
using QuestionAnswerer = std::function<bool(QWidget* parent, const QString& question)>;
QuestionAnswerer SetQuestionBoxAnswerer(QuestionAnswerer answerer);

// Asks whether to save unsaved work before it would be lost: Save, Discard
// or Cancel, Save by default and Cancel on Esc. Tests replace the answerer.
enum class SaveAnswer { Save, Discard, Cancel };
SaveAnswer AskSaveBox(QWidget* parent, const QString& question);
using SaveAnswerer = std::function<SaveAnswer(QWidget* parent, const QString& question)>;
SaveAnswerer SetSaveBoxAnswerer(SaveAnswerer answerer);

}  // namespace ondulix
