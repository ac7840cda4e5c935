/*
 * Puts the program's questions to the user through Qt's modal message box, file, directory and
 * colour dialogs, each parented on the window that is active at the time or else on the window
 * given to SetOwner. Ask turns the Prompter icon and button set into a QMessageBox and turns the
 * pressed button back into an Answer. AskFileName builds the start path, caption and mode for
 * opening or saving. A cancelled dialog gives an empty string or false.
 */
#include "QtPrompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "SystemColours.h"

namespace {

// Icon::None, and any value not listed, falls through to NoIcon.
QMessageBox::Icon BoxIcon(Prompter::Icon icon) {
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// "*.vecg" in a filter such as "Vet ECG files (*.vecg)" gives "vecg".
QString DefaultSuffix(const QString& filter) {
    // Built once and shared by every call. Only the first "*.ext" counts, so "ECG files (*.vecg
    // *.ecg)" gives "vecg", and "All files (*)" gives an empty suffix, so nothing is added.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// m_owner is a QPointer, so it reads null once its window is destroyed, and the dialog then has no
// parent.
QWidget* QtPrompter::Owner() const {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return m_owner;
}

Prompter::Answer QtPrompter::Ask(const QString& text, Buttons buttons, Icon icon,
                                 const QString& caption) {
    // An empty caption falls back to the application's title.
    QMessageBox box(BoxIcon(icon), caption.isEmpty() ? AppTitle() : caption, text,
                    QMessageBox::NoButton, Owner());
    // Plain text, so a message holding "<" or "&", in a file name say, is shown as written.
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        break;
    }
    // Closing a box without a Cancel button counts as its last answer.
    return buttons == Buttons::Ok      ? Answer::Ok
           : buttons == Buttons::YesNo ? Answer::No
                                       : Answer::Cancel;
}

QString QtPrompter::AskFileName(FileDialog kind, const QString& directory,
                                const QString& proposedName, const QString& filter,
                                const QString& title) {
    const bool bSave = kind == FileDialog::Save;
    QString start = directory;
    // With directory "/data" and name "rex.vecg" the dialog starts at "/data/rex.vecg". With no
    // directory it starts at the bare name, and with no name at the directory alone.
    if (!proposedName.isEmpty())
        start = directory.isEmpty() ? proposedName : QDir(directory).filePath(proposedName);

    const QString caption = !title.isEmpty() ? title
                            : bSave          ? QStringLiteral("Save As")
                                             : QStringLiteral("Open");
    QFileDialog dialog(Owner(), caption, start, filter);
    dialog.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only a file that exists, while saving accepts a new name.
    dialog.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (bSave) // the suffix is added before the dialog checks for an existing file
        dialog.setDefaultSuffix(DefaultSuffix(filter));
    // A rejected dialog, or one with no file chosen, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPrompter::AskDirectory(const QString& title, const QString& start) {
    // An empty string comes back when the user cancels.
    return QFileDialog::getExistingDirectory(Owner(), title, start, QFileDialog::ShowDirsOnly);
}

bool QtPrompter::AskColour(std::uint32_t initial, std::uint32_t* chosen) {
    // getColor returns an invalid colour on cancel; *chosen is then left untouched.
    const QColor colour = QColorDialog::getColor(ToQColor(initial), Owner());
    if (!colour.isValid())
        return false;
    *chosen = ToColourRef(colour);
    return true;
}
