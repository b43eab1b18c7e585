#pragma once

// What the orvelctl tests share: orvel-module-sim as a child process (a module that is plugged
// in when it starts and taken away when it ends: the simulator makes and removes its
// ports/COMn link) and a folder to run orvelctl in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <sys/prctl.h>

#include "AudioFixtures.h"

constexpr int kWaitMs = 60000;

// One simulated module on ports/COMn of the test's folder, keeping its files in `store`
// (module-COMn by default).
class Module {
public:
    Module(const QString& folder, const QString& port, const QStringList& extra = {},
           const QString& store = QString()) {
        process_.setProgram(QStringLiteral(ORVEL_MODULE_SIM));
        process_.setArguments(QStringList{QStringLiteral("--folder"), folder, QStringLiteral("--port"),
                                          port, QStringLiteral("--baud"), QStringLiteral("230400"),
                                          QStringLiteral("--store"),
                                          folder + "/" + (store.isEmpty() ? "module-" + port : store)} +
                              extra);
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        started_ = process_.waitForStarted(kWaitMs) && process_.waitForReadyRead(kWaitMs);
        if (started_) seen_ += process_.readAllStandardOutput();
    }
    ~Module() { Unplug(); }
    bool Started() const { return started_; }
    // Takes the module away: its link goes with it.
    void Unplug() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        process_.waitForFinished(kWaitMs);
    }
    // Waits until the simulator (run with --verbose) has printed `text`.
    bool WaitForOutput(const QByteArray& text) {
        while (!seen_.contains(text)) {
            if (!process_.waitForReadyRead(kWaitMs)) return false;
            seen_ += process_.readAllStandardOutput();
        }
        return true;
    }
    // Everything the simulator printed so far.
    QByteArray Output() {
        while (process_.waitForReadyRead(0)) seen_ += process_.readAllStandardOutput();
        seen_ += process_.readAllStandardOutput();
        return seen_;
    }

private:
    QProcess process_;
    bool started_ = false;
    QByteArray seen_;
};

struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

// A test folder, orvelctl run in it, and images converted by it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dir = folder.path() + QLatin1Char('/');
    }
    CtlRun Ctl(const QStringList& arguments) {
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        ctl.start(QStringLiteral(ORVELCTL), arguments);
        return Finish(ctl);
    }
    // This environment with `variables` set (LANG=en_US.UTF-8, say), those given empty removed
    // (the tests' own LC_ALL, for LANG to count).
    static QProcessEnvironment EnvironmentWith(const QStringList& variables) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : variables) {
            const QString name = variable.section(QLatin1Char('='), 0, 0);
            const QString value = variable.section(QLatin1Char('='), 1);
            if (value.isEmpty()) environment.remove(name);
            else environment.insert(name, value);
        }
        return environment;
    }
    // orvelctl in another locale.
    CtlRun CtlIn(const QStringList& variables, const QStringList& arguments) {
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        ctl.setProcessEnvironment(EnvironmentWith(variables));
        ctl.start(QStringLiteral(ORVELCTL), arguments);
        return Finish(ctl);
    }
    // orvelctl in English, as a user whose language is English runs it.
    CtlRun CtlEnglish(const QStringList& arguments) { return CtlIn({"LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=en_US.UTF-8"}, arguments); }
    static CtlRun Finish(QProcess& ctl) {
        CtlRun run;
        if (!ctl.waitForFinished(kWaitMs)) return run;
        run.status = ctl.exitCode();
        run.out = QString::fromLocal8Bit(ctl.readAllStandardOutput()).trimmed();
        run.err = QString::fromLocal8Bit(ctl.readAllStandardError()).trimmed();
        return run;
    }
    QByteArray Stored(const QString& port, int number) const {
        return fixtures::ReadFile(dir + "module-" + port + QStringLiteral("/%1.bin").arg(number, 3, 10, QLatin1Char('0')));
    }
    // An image converted from a speech-like recording, as bin/<name>.bin.
    QString Image(const QString& name, int samples) {
        const QString wav = dir + name + ".wav";
        EXPECT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(samples))));
        EXPECT_EQ(Ctl({"convert", wav}).status, 0);
        return dir + "bin/" + name + ".bin";
    }

    QTemporaryDir folder;
    QString dir;
};
