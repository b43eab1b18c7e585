// The window's side of Ui: messages and questions in boxes over the window, the file dialogs,
// and long work shown on the progress bar with the window held still (or, for work that can be
// stopped, everything but 取消 and the preview).
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "FileDialogs.h"
#include "Language.h"
#include "Unit1.h"

namespace {

constexpr int kMessageLines = 30;  // more go into the message's details
constexpr int kServeMs = 20;  // the longest that stoppable work leaves clicks waiting, block to block

}  // namespace


void TForm1::ShowMessage(const Text& message) {
    const QString text = Say(message);
    // A long report (a run of many files with their warnings) would outgrow the screen: its
    // first lines in the box, all of it in the details.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const bool longOne = lines.size() > kMessageLines;
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                    longOne ? lines.mid(0, kMessageLines).join(QLatin1Char('\n')) + QStringLiteral("\n……") : text,
                    QMessageBox::Ok, this);
    if (longOne) box.setDetailedText(text);
    box.exec();
}

bool TForm1::AskOkCancel(const Text& text) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), Say(text),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

QString TForm1::RunDialog(const FileDialogKind& kind, const FileDialogRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = NewFileDialog(this, kind, request);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().first();
}

QString TForm1::ChooseOpenFile(const FileDialogRequest& request) {
    return RunDialog(OpenDialog, request);
}

QStringList TForm1::ChooseOpenFiles(const FileDialogRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = NewFileDialog(this, OpenDialog, request);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

QString TForm1::ChooseSaveFile(const FileDialogRequest& request) {
    return RunDialog(SaveDialog, request);
}

void TForm1::DisableForWork() {
    if (!disabledForWork_.empty()) return;
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Controls disabled on their own stay so, and are not enabled at the end.
        if (child->isWindow() || child == BtnProgressCancel || child->testAttribute(Qt::WA_ForceDisabled))
            continue;
        child->setEnabled(false);
        disabledForWork_.emplace_back(child);
    }
}

void TForm1::EnableAfterWork() {
    for (const QPointer<QWidget>& child : disabledForWork_)
        if (child) child->setEnabled(true);
    disabledForWork_.clear();
}

void TForm1::BeginLongOperation(int steps) {
    // Work that cannot be stopped keeps the whole window still, the preview with it: a message
    // of the preview's would otherwise hold up a transfer in the middle of its timing.
    if (stop_) DisableForWork();
    else setEnabled(false);
    ProgressBar->setMaximum(steps > 0 ? steps : 1);
    ProgressBar->setValue(0);
    ShowProgress(0);
}

void TForm1::BeginStoppableOperation(int steps, const StopSource& stop) {
    if (!stop_) ProgressBar->resize(ProgressBar->width() - kCancelWidth - 4, ProgressBar->height());
    stop_ = stop;
    BtnProgressCancel->setEnabled(true);
    BtnProgressCancel->setVisible(true);
    lastServed_.start();
    BeginLongOperation(steps);
}

void TForm1::ShowProgress(int position) {
    ProgressBar->setValue(position);
    LabelProgress->setText(QString::number(position * 100 / ProgressBar->maximum()) +
                           QStringLiteral("%"));
    QCoreApplication::processEvents();  // repaint; input stays blocked on the disabled controls
    if (lastServed_.isValid()) lastServed_.restart();
}

void TForm1::KeepServed() {
    // Only work that can be stopped has a button (and the preview) waiting for its clicks.
    if (!stop_ || lastServed_.elapsed() < kServeMs) return;
    QCoreApplication::processEvents();
    lastServed_.restart();
}

void TForm1::EndLongOperation() {
    if (stop_) {
        stop_.reset();
        BtnProgressCancel->setVisible(false);
        ProgressBar->resize(ProgressBar->width() + kCancelWidth + 4, ProgressBar->height());
        lastServed_.invalidate();
    }
    EnableAfterWork();
    setEnabled(true);
}
