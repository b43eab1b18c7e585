// The station's log: whole lines only, whatever happened to the file before or during a write.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>

#include "AudioFixtures.h"
#include "FileFaults.h"
#include "SaidText.h"
#include "Station.h"
#include "StationLog.h"

namespace {

ModuleRecord Record(const QString& port) {
    ModuleRecord record;
    record.port = port;
    record.start = "2026-01-01T08:00:00.000+08:00";
    record.end = "2026-01-01T08:00:01.500+08:00";
    record.seconds = 1.5;
    record.passed = true;
    record.files = {{1, "一.bin", 30, QByteArray(64, 'a')}};
    record.message = QString("下载全部文件成功！");
    record.messages = {record.message};
    return record;
}

class StationLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // The file's lines; `whole` counts those that are a JSON object each.
    QList<QByteArray> Lines(int* whole = nullptr) const {
        QList<QByteArray> lines = fixtures::ReadFile(path).split('\n');
        EXPECT_TRUE(lines.last().isEmpty()) << "the file ends inside a line";
        lines.removeLast();
        if (whole) {
            *whole = 0;
            for (const QByteArray& line : lines) *whole += QJsonDocument::fromJson(line).isObject();
        }
        return lines;
    }

    QTemporaryDir folder;
    const QString path = folder.filePath("log.jsonl");
};

TEST_F(StationLogTest, ALineCutByAnEarlierCrashDoesNotSwallowTheNextRecord) {
    const QByteArray before = RecordJson(Record("COM1")).Text() + "\n{\"port\":\"CO";
    ASSERT_TRUE(fixtures::WriteFile(path, before));
    StationLog log;
    ASSERT_TRUE(log.Open(path));
    EXPECT_TRUE(log.FoundCutLine());
    ASSERT_TRUE(log.Append(Record("COM2")));
    int whole = 0;
    const QList<QByteArray> lines = Lines(&whole);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "{\"port\":\"CO");  // left as it was
    EXPECT_EQ(whole, 3);
    const QJsonObject mark = QJsonDocument::fromJson(lines[2]).object();
    EXPECT_EQ(mark.value("event").toString(), "cut-line");
    EXPECT_EQ(mark.value("message").toString(), CutLineText(path));
    EXPECT_EQ(QJsonDocument::fromJson(lines[3]).object().value("port").toString(), "COM2");
    // Said once: the next start finds the log whole.
    StationLog again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_FALSE(again.FoundCutLine());
}

// A write the file system cuts short (here the file size limit) leaves no part of its line.
TEST_F(StationLogTest, ALineWrittenInPartIsTakenBack) {
    StationLog log;
    ASSERT_TRUE(log.Open(path));
    ASSERT_TRUE(log.Append(Record("COM1")));
    const qint64 size = QFileInfo(path).size();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = static_cast<rlim_t>(size + 20);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool appended = log.Append(Record("COM2"));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(appended);
    EXPECT_TRUE(Say(log.Error()).startsWith("写入日志文件失败：" + path)) << Say(log.Error()).toStdString();
    EXPECT_EQ(QFileInfo(path).size(), size);
    ASSERT_TRUE(log.Append(Record("COM3")));
    int whole = 0;
    EXPECT_EQ(Lines(&whole).size(), 2);
    EXPECT_EQ(whole, 2);
}

// A log deleted, replaced or made a folder while the station runs: the record goes to the file
// at the path, opened again and said, or it is not kept at all; never into a file nobody reads.
TEST_F(StationLogTest, ALogGoneFromItsPathIsOpenedAgainOrTheRecordIsNotKept) {
    enum class Done { kDeleted, kReplaced, kFolder };
    for (const Done done : {Done::kDeleted, Done::kReplaced, Done::kFolder}) {
        SCOPED_TRACE(static_cast<int>(done));
        QFile::remove(path);
        QDir(path).removeRecursively();
        StationLog log;
        ASSERT_TRUE(log.Open(path));
        ASSERT_TRUE(log.Append(Record("COM1")));
        ASSERT_TRUE(QFile::remove(path));
        if (done == Done::kReplaced) {
            ASSERT_TRUE(fixtures::WriteFile(path, "{\"rotated\":true}\n"));
        }
        if (done == Done::kFolder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        Text notice;
        const bool kept = log.Append(Record("COM2"), &notice);
        if (done == Done::kFolder) {
            EXPECT_FALSE(kept);
            EXPECT_TRUE(Say(log.Error()).startsWith("无法打开日志文件" + path)) << Say(log.Error()).toStdString();
            continue;
        }
        ASSERT_TRUE(kept);
        EXPECT_EQ(notice, QStringLiteral("日志文件%1已被删除或替换，已重新打开").arg(path));
        EXPECT_TRUE(notice.HasKind("log-replaced"));
        const QList<QByteArray> lines = Lines();
        ASSERT_EQ(lines.size(), done == Done::kReplaced ? 2 : 1);
        EXPECT_EQ(QJsonDocument::fromJson(lines.last()).object().value("port").toString(), "COM2");
        // Said once: the next record goes on in the same file.
        notice = Text();
        ASSERT_TRUE(log.Append(Record("COM3"), &notice));
        EXPECT_TRUE(notice.IsEmpty());
    }
}

// Stations sharing a log take turns: an append (and the taking back of a cut line) waits while
// another holds the log's lock, so that no roll-back can remove another station's line.
TEST_F(StationLogTest, AnAppendWaitsForTheLogsLock) {
    StationLog log;
    ASSERT_TRUE(log.Open(path));
    fixtures::HeldByAnother other(path);
    ASSERT_TRUE(other.Held());
    std::atomic<bool> appended{false};
    std::thread worker([&] { appended = log.Append(Record("COM1")); });
    const QByteArray theirs = RecordJson(Record("COM9")).Text() + "\n";
    ASSERT_EQ(::write(other.Descriptor(), theirs.constData(), static_cast<size_t>(theirs.size())), theirs.size());
    EXPECT_FALSE(appended.load());
    EXPECT_EQ(QFileInfo(path).size(), theirs.size());  // nothing of ours while they hold it
    other.Release();
    worker.join();
    EXPECT_TRUE(appended.load());
    int whole = 0;
    const QList<QByteArray> lines = Lines(&whole);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("port").toString(), "COM9");
}

// A try while another program holds the lock writes nothing and says so, without waiting; once
// the lock is let go, the record goes in.
TEST_F(StationLogTest, ATryWhileTheLogIsLockedWritesNothing) {
    StationLog log;
    ASSERT_TRUE(log.Open(path));
    fixtures::HeldByAnother other(path);
    ASSERT_TRUE(other.Held());
    bool held = false;
    EXPECT_FALSE(log.TryAppend(Record("COM1"), nullptr, held));
    EXPECT_TRUE(held);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(log.Error().IsEmpty());
    other.Release();
    EXPECT_TRUE(log.TryAppend(Record("COM1"), nullptr, held));
    EXPECT_FALSE(held);
    EXPECT_EQ(Lines().size(), 1);
}

// The system's errors the operator meets most, in the program's words; the rest as the system
// says them.
TEST(SystemErrorTextTest, CommonErrorsInOwnWords) {
    const struct {
        int number;
        QString text;
    } cases[] = {
        {ENOENT, "文件或文件夹不存在"}, {EACCES, "没有权限"},     {EPERM, "没有权限"},
        {ENOSPC, "磁盘空间不足"},       {EISDIR, "这是一个文件夹"}, {EBUSY, "设备忙"},
        {EROFS, "文件系统只读"},
        {ENOTTY, QString::fromLocal8Bit(std::strerror(ENOTTY))},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemErrorText(c.number), c.text) << c.number;
}

// Opening a log where there can be none says why in the same words.
TEST_F(StationLogTest, AnOpenThatFailsSaysWhyInOwnWords) {
    StationLog log;
    EXPECT_FALSE(log.Open(folder.path()));
    EXPECT_EQ(log.Error(), "无法打开日志文件" + folder.path() + "：这是一个文件夹");
    EXPECT_FALSE(log.Open(folder.filePath("no/such/log.jsonl")));
    EXPECT_TRUE(Say(log.Error()).endsWith("：文件或文件夹不存在")) << Say(log.Error()).toStdString();
}

// Workers whose records fail together each learn it, and the reason reads whole meanwhile.
TEST_F(StationLogTest, TwoWorkersFailingToWriteAtOnce) {
    StationLog log;
    ASSERT_TRUE(log.Open("/dev/full"));
    std::atomic<int> failed{0};
    auto worker = [&](const QString& port) {
        for (int i = 0; i < 200; ++i) failed += !log.Append(Record(port));
    };
    std::thread one(worker, "COM1");
    std::thread two(worker, "COM2");
    const QString expected = "写入日志文件失败：/dev/full：磁盘空间不足";
    for (int i = 0; i < 200; ++i) {
        const QString error = Say(log.Error());
        EXPECT_TRUE(error.isEmpty() || error == expected) << error.toStdString();
    }
    one.join();
    two.join();
    EXPECT_EQ(failed.load(), 400);
    EXPECT_EQ(log.Error(), expected);
}

// Every kind the station and its log hand up: a sentence in each language, the English one with
// no Chinese in it, and the kind the same whichever is said.
TEST_F(StationLogTest, EveryKindIsSaidInBothLanguages) {
    StationLog unopened;
    EXPECT_FALSE(unopened.Open(folder.path()));
    StationLog full;
    ASSERT_TRUE(full.Open("/dev/full"));
    EXPECT_FALSE(full.Append(Record("COM1")));
    StationLog held;
    ASSERT_TRUE(held.Open(path));
    held.GaveUpWhileHeld(2);
    const struct {
        Text text;
        const char* kind;
    } cases[] = {
        {unopened.Error(), "log-open-failed"},
        {full.Error(), "log-not-written"},
        {held.Error(), "log-locked"},
        {StationLogText::kWaitingForLock, "log-locked"},
        {CutLineText(path), "log-cut-line"},
        {StationText::kAlready, "already-programmed"},
        {StationText::kBootsSlowly, "boots-slowly"},
        {StationText::SilentAtRate(230400), "silent-at-rate"},
        {RateHint(115200), "wrong-rate"},
        {StationText::TroubleText({"port-busy", {}, {}}), "port-busy"},
        {StationText::TroubleText({"port-open-failed", "Unknown error", {}}), "port-open-failed"},
        {StationText::TroubleText({"port-busy", {}, QString("COM1: busy")}), "port-busy"},
    };
    static const QRegularExpression cjk(QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]"));
    for (const auto& c : cases) {
        const QString english = SayIn(Language::kEnglish, c.text);
        const QString chinese = SayIn(Language::kChinese, c.text);
        SCOPED_TRACE(english.toStdString());
        EXPECT_STREQ(c.text.KindName(), c.kind);
        EXPECT_FALSE(english.isEmpty());
        EXPECT_FALSE(english.contains(cjk));
        // The system's own words are the same in both; ours are not.
        if (!c.text.IsVerbatim()) {
            EXPECT_NE(english, chinese);
        }
    }
}

}  // namespace
