#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>

#include "Language.h"
#include "Ui.h"

// Answers questions and file dialogs from a script and records everything it is asked to show.
// An unscripted question is answered Cancel and an unscripted dialog is cancelled.
class ScriptedUi : public Ui {
public:
    // Scripts, consumed front first.
    std::deque<bool> answers;
    std::deque<QString> openFiles;
    std::deque<QStringList> openFileLists;  // for dialogs that take several files, before openFiles
    std::deque<QString> saveFiles;

    // Records.
    QStringList messages;
    QStringList questions;
    std::deque<FileDialogRequest> dialogs;
    QStringList events;          // "begin N", "progress P", "end", in order
    int progressMax = 0;
    int progressPosition = 0;
    bool busy = false;
    bool stoppable = false;      // the last long operation offered 取消
    int stopAtProgress = -1;     // 取消 once the bar of such an operation reaches this position
    std::map<int, int> servedAt;  // calls of KeepServed by the bar's position at the time

    void ShowMessage(const Text& text) override { messages << Say(text); }
    bool AskOkCancel(const Text& text) override {
        questions << Say(text);
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString ChooseOpenFile(const FileDialogRequest& request) override {
        return Pop(openFiles, request);
    }
    QStringList ChooseOpenFiles(const FileDialogRequest& request) override {
        if (openFileLists.empty()) return Ui::ChooseOpenFiles(request);
        dialogs.push_back(request);
        QStringList files = openFileLists.front();
        openFileLists.pop_front();
        return files;
    }
    QString ChooseSaveFile(const FileDialogRequest& request) override {
        return Pop(saveFiles, request);
    }
    void BeginLongOperation(int steps) override {
        Begin(steps);
        stoppable = false;
    }
    void BeginStoppableOperation(int steps, const StopSource& stop) override {
        Begin(steps);
        stoppable = true;
        stop_ = stop;
    }
    void ShowProgress(int position) override {
        progressPosition = position;
        events << QStringLiteral("progress %1").arg(position);
        if (stop_ && stopAtProgress >= 0 && position >= stopAtProgress) stop_->RequestStop();
    }
    void KeepServed() override { ++servedAt[progressPosition]; }
    void EndLongOperation() override {
        busy = false;
        stop_.reset();
        events << QStringLiteral("end");
    }

private:
    void Begin(int steps) {
        busy = true;
        progressMax = steps;
        progressPosition = 0;
        events << QStringLiteral("begin %1").arg(steps);
    }

    std::optional<StopSource> stop_;

    QString Pop(std::deque<QString>& files, const FileDialogRequest& request) {
        dialogs.push_back(request);
        if (files.empty()) return QString();
        QString file = files.front();
        files.pop_front();
        return file;
    }
};
