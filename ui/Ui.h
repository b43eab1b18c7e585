#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "StopToken.h"
#include "Text.h"

// What a file dialog is set up with before each use; every command sets all four anew.
struct FileDialogRequest {
    Text title;
    QString folder;
    Text filter;       // "Wave Files(*.wav)|*.wav" style: description|pattern pairs
    QString fileName;
};

// The dialog and progress layer: everything an operation needs from the screen. Implemented by
// the window (TForm1), orvelctl (CliUi), the station's progress per port, and ScriptedUi in tests.
class Ui {
public:
    virtual ~Ui() = default;
    virtual void ShowMessage(const Text& text) = 0;
    virtual bool AskOkCancel(const Text& text) = 0;                   // false on Cancel or close
    virtual QString ChooseOpenFile(const FileDialogRequest& request) = 0;  // empty when cancelled
    virtual QString ChooseSaveFile(const FileDialogRequest& request) = 0;  // empty when cancelled
    // A dialog that takes several files; a front end without one offers a single file.
    virtual QStringList ChooseOpenFiles(const FileDialogRequest& request) {
        const QString path = ChooseOpenFile(request);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    virtual void BeginLongOperation(int steps) = 0;  // disable window, bar 0 of steps, "0%"
    virtual void ShowProgress(int position) = 0;     // label position*100/max + "%", serve events
    virtual void EndLongOperation() = 0;             // enable window (success shows the full bar first)
    // Long work the user may stop: as BeginLongOperation, and until EndLongOperation the screen
    // offers 取消, which requests `stop`. A front end without such a button just shows the progress.
    virtual void BeginStoppableOperation(int steps, const StopSource& stop) {
        (void)stop;
        BeginLongOperation(steps);
    }
    // Called often during long work (each block read), not only when the bar moves: a screen
    // serves its events here so that 取消 and other windows answer.
    virtual void KeepServed() {}
};

// Long work held by a token: begun when it is made, ended when it goes, on every path, so a
// screen never waits on work that has returned. A stoppable one hands the screen's 取消 the
// source of its Token().
class LongOperation {
public:
    enum Kind { kFixed, kStoppable };
    LongOperation(Ui& ui, int steps, Kind kind = kFixed) : ui_(ui) {
        if (kind == kStoppable) ui_.BeginStoppableOperation(steps, stop_);
        else ui_.BeginLongOperation(steps);
    }
    ~LongOperation() { End(); }
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    void End() {
        if (!ended_) ui_.EndLongOperation();
        ended_ = true;
    }
    StopToken Token() const { return stop_.Token(); }

private:
    Ui& ui_;
    StopSource stop_;
    bool ended_ = false;
};

// Hands every call to another Ui: a decorator derives from it and overrides only what it
// changes, so a method added to Ui reaches the screen through every decorator.
class ForwardingUi : public Ui {
public:
    explicit ForwardingUi(Ui& inner) : inner_(inner) {}
    void ShowMessage(const Text& text) override { inner_.ShowMessage(text); }
    bool AskOkCancel(const Text& text) override { return inner_.AskOkCancel(text); }
    QString ChooseOpenFile(const FileDialogRequest& request) override { return inner_.ChooseOpenFile(request); }
    QString ChooseSaveFile(const FileDialogRequest& request) override { return inner_.ChooseSaveFile(request); }
    QStringList ChooseOpenFiles(const FileDialogRequest& request) override { return inner_.ChooseOpenFiles(request); }
    void BeginLongOperation(int steps) override { inner_.BeginLongOperation(steps); }
    void ShowProgress(int position) override { inner_.ShowProgress(position); }
    void EndLongOperation() override { inner_.EndLongOperation(); }
    void BeginStoppableOperation(int steps, const StopSource& stop) override {
        inner_.BeginStoppableOperation(steps, stop);
    }
    void KeepServed() override { inner_.KeepServed(); }

protected:
    Ui& Inner() const { return inner_; }

private:
    Ui& inner_;
};

// A screen that shows nothing and answers no question.
class SilentUi : public Ui {
public:
    void ShowMessage(const Text&) override {}
    bool AskOkCancel(const Text&) override { return false; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return {}; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return {}; }
    void BeginLongOperation(int) override {}
    void ShowProgress(int) override {}
    void EndLongOperation() override {}
};

// Before a command writes over an existing file: true when there is none, or the user agrees.
inline bool AskToReplace(Ui& ui, const QString& path) {
    return !QFileInfo::exists(path) ||
           ui.AskOkCancel(TextOf("Ui", "%1 exists. Replace it?").Arg(path));
}

