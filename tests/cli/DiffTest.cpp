// orvelctl diff: two releases of a set compared by number, in each form a release comes in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

// Builds two small releases of a voice set and checks what diff reports between them, as JSON rows
// and as plain English lines. The tables give the images of each release by slot and page count,
// and the row that each number should produce. Fixture methods write the images and a list file,
// then have orvelctl itself pack or export that list, so diff is fed what the program's own
// commands make. The tests depend on the exit status too: 0 for no change, 1 for a change, 5 for a
// set that cannot be read and 2 for wrong arguments.
struct ReleasedImage {
    int slot;
    QString image;  // its file name; a name seen before with other pages is other bytes
    int pages;
};

// Each change once: 1 unchanged, 2 changed, 3 renamed (same bytes), 4 removed, 5 added, and
// 6 changed under a new name.
const std::vector<ReleasedImage> kOldRelease{{1, "a.bin", 1}, {2, "b.bin", 2}, {3, "c.bin", 3}, {4, "d.bin", 4}, {6, "f.bin", 1}};
// File 3 counts as renamed only because WriteValidImage gives the same bytes for the same page
// count, whatever the name. File 5 has as many pages as the old file 2, yet must be reported as
// added, since files are matched by number.
const std::vector<ReleasedImage> kNewRelease{{1, "a.bin", 1}, {2, "b.bin", 5}, {3, "c2.bin", 3}, {5, "e.bin", 2}, {6, "g.bin", 7}};

struct ExpectedChange {
    int number;
    const char* change;
    double before;  // seconds, -1: none
    double after;
};
// Seconds of a test image: 2 pages give (512 - 64) * 2 / 16000 = 0.056, 5 pages 0.152. The divisor
// has to stay a floating-point number, or the integer division would cut these to 0.
double ImageSeconds(int pages) { return (pages * 256 - 64) * 2 / 16000.0; }
// In ascending number order, as the test compares row i with entry i.
const std::vector<ExpectedChange> kExpectedChanges{{1, "unchanged", ImageSeconds(1), ImageSeconds(1)}, {2, "changed", ImageSeconds(2), ImageSeconds(5)},
                                     {3, "renamed", ImageSeconds(3), ImageSeconds(3)},   {4, "removed", ImageSeconds(4), -1},
                                     {5, "added", -1, ImageSeconds(2)},             {6, "changed", ImageSeconds(1), ImageSeconds(7)}};

class DiffTest : public CliTest {
protected:
    // A release as a list file in its own folder.
    QString List(const QString& name, const std::vector<ReleasedImage>& files) {
        // Each release needs its own folder: both have a b.bin, with 2 and with 5 pages, and in
        // one folder the second would overwrite the first.
        QDir(dir).mkpath(name);
        SlotList slots;
        for (const ReleasedImage& file : files) {
            const QString image = dir + name + "/" + file.image;
            EXPECT_TRUE(fixtures::WriteValidImage(image, file.pages));
            slots.Fill(file.slot, image, file.pages);
        }
        const QString path = dir + name + "/set.lst";
        EXPECT_FALSE(SaveSlotList(slots, path).Failed());
        return path;
    }
    QString Packed(const QString& list, const QString& name) {
        // EXPECT, not ASSERT, because ASSERT can only be used in a function returning void. After
        // a failure the path is still returned and the test goes on.
        EXPECT_EQ(Ctl({"pack", list, dir + name}).status, 0);
        return dir + name;
    }
    QString Exported(const QString& list, const QString& name) {
        // There is no --yes here, and export refuses to replace an existing file without it, so a
        // test must give each export a new name.
        EXPECT_EQ(Ctl({"export", list, "--format", "json", "--out", dir + name}).status, 0);
        return dir + name;
    }
    // Output that is not JSON gives an empty object, in which "changed" reads as false and numbers
    // as 0. A check that nothing changed therefore needs a count beside it.
    static const QJsonObject Json(const CtlRun& run) { return QJsonDocument::fromJson(run.out.toUtf8()).object(); }
    // Packed with a script that says files 1 and 2.
    QString PackedWithTexts(const QString& list, const QString& name, const QString& second) {
        const QString script = dir + name + ".csv";
        // `second` is put between quotes, so it may hold a comma but not a quote mark. File 1 has
        // the same text in every script, which leaves file 2 as the one that can differ.
        EXPECT_TRUE(fixtures::WriteFile(script, ("number,name,text\n1,a,Welcome\n2,b,\"" + second + "\"\n").toUtf8()));
        EXPECT_EQ(Ctl({"pack", list, dir + name, "--script", script}).status, 0);
        return dir + name;
    }
};

TEST_F(DiffTest, EachChangeByNumberInEveryFormOfARelease) {
    const QString oldList = List("old", kOldRelease);
    const QString newList = List("new", kNewRelease);
    const QString oldPacked = Packed(oldList, "old-packed");
    const QString newJson = Exported(newList, "new.json");
    // Over the three pairs, the old and the new release each appear once as a list, once packed
    // and once as JSON.
    const std::vector<std::pair<QString, QString>> pairs{
        {oldList, newList}, {oldPacked, newJson}, {Exported(oldList, "old.json"), Packed(newList, "new-packed")}};
    for (const auto& [before, after] : pairs) {
        SCOPED_TRACE((before + " " + after).toStdString());
        const CtlRun run = Ctl({"diff", before, after, "--json"});
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        const QJsonObject json = Json(run);
        EXPECT_EQ(json["exitStatus"].toInt(), 1);
        EXPECT_TRUE(json["changed"].toBool());
        const QJsonArray files = json["files"].toArray();
        // A wrong number of rows ends the test here, since the loop below pairs rows and
        // expectations by index.
        ASSERT_EQ(files.size(), static_cast<int>(kExpectedChanges.size()));
        for (size_t i = 0; i < kExpectedChanges.size(); ++i) {
            const QJsonObject row = files[static_cast<int>(i)].toObject();
            EXPECT_EQ(row["number"].toInt(), kExpectedChanges[i].number);
            EXPECT_EQ(row["change"].toString(), kExpectedChanges[i].change) << kExpectedChanges[i].number;
            EXPECT_DOUBLE_EQ(row["before"]["seconds"].toDouble(-1), kExpectedChanges[i].before);
            EXPECT_DOUBLE_EQ(row["after"]["seconds"].toDouble(-1), kExpectedChanges[i].after);
        }
        EXPECT_EQ(files[2]["before"]["name"].toString(), "c.bin");
        EXPECT_EQ(files[2]["after"]["name"].toString(), "c2.bin");
        const QJsonObject counts = json["counts"].toObject();
        EXPECT_EQ(counts["changed"].toInt(), 2);
        EXPECT_EQ(counts["unchanged"].toInt(), 1);
    }

    // The lines are compared word for word, so the language is fixed instead of taken from the
    // environment of the tests.
    const CtlRun plain = CtlEnglish({"diff", oldList, newList});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out.split('\n'),
              QStringList({"1 unchanged: a.bin", "2 changed: b.bin, 0.056 s before, 0.152 s after",
                           "3 renamed: c.bin to c2.bin", "4 removed: d.bin, 0.120 s", "5 added: e.bin, 0.056 s",
                           "6 changed: g.bin, was f.bin, 0.024 s before, 0.216 s after",
                           "Added 1, removed 1, changed 2, renamed 1, unchanged 1"}));
    // Status 1 says that the sets differ, not that the command failed, so nothing may go to the
    // error output.
    EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();
}

// The same set in any two forms is no change; a text changes only where both carry one.
TEST_F(DiffTest, NothingChangedExitsZeroAndTextsAreCompared) {
    const QString list = List("set", kOldRelease);
    const QString packed = Packed(list, "packed");
    for (const QString& other : {list, packed, Exported(list, "set.json")}) {
        const CtlRun run = Ctl({"diff", list, other, "--json"});
        EXPECT_EQ(run.status, 0) << other.toStdString() << run.out.toStdString();
        EXPECT_FALSE(Json(run)["changed"].toBool());
        // All 5 files must be counted as unchanged; this also catches a run that printed no JSON
        // at all.
        EXPECT_EQ(Json(run)["counts"]["unchanged"].toInt(), static_cast<int>(kOldRelease.size()));
    }
    // Both packs come from the same list, so the images are equal and only the text of file 2
    // differs. That alone must give status 1.
    const QString said = PackedWithTexts(list, "said", "Door open");
    const QString again = PackedWithTexts(list, "again", "The door is open");
    EXPECT_EQ(Ctl({"diff", list, said}).status, 0);  // one side without texts
    const CtlRun run = Ctl({"diff", said, again, "--json"});
    EXPECT_EQ(run.status, 1);
    const QJsonArray files = Json(run)["files"].toArray();
    EXPECT_FALSE(files[0]["textChanged"].toBool());
    EXPECT_TRUE(files[1]["textChanged"].toBool());
    EXPECT_EQ(files[1]["after"]["text"].toString(), "The door is open");
    const CtlRun plain = CtlEnglish({"diff", said, again});
    EXPECT_TRUE(plain.out.contains("2 text: Door open before, The door is open after")) << plain.out.toStdString();
}

TEST_F(DiffTest, UnreadableSetsAndWrongArgumentsHaveTheirStatuses) {
    const QString list = List("set", kOldRelease);
    ASSERT_TRUE(fixtures::WriteFile(dir + "broken.json", "{\"files\": 3}"));
    QDir(dir).mkpath("empty");
    // Valid JSON with a "files" array this time, but the number is one past the last slot, 240,
    // and the hash is far shorter than the 64 hex digits of a SHA-256.
    ASSERT_TRUE(fixtures::WriteFile(dir + "bad.json", "{\"files\": [{\"number\": 241, \"sha256\": \"ab\"}]}"));
    struct Case {
        QStringList arguments;
        int status;
        const char* kind;
    };
    const std::vector<Case> cases{
        {{"diff", list, dir + "missing.lst"}, 5, "diff-unreadable"},
        {{"diff", dir + "broken.json", list}, 5, "diff-unreadable"},
        {{"diff", dir + "bad.json", list}, 5, "diff-unreadable"},
        {{"diff", list, dir + "empty"}, 5, "diff-unreadable"},
        {{"diff", list}, 2, "wrong-arguments"},
        {{"diff", list, list, list}, 2, "wrong-arguments"},
    };
    // Each case runs twice. Plain, the message goes to the error output and standard output stays
    // empty; with --json, standard output carries a document whose exitStatus must equal the
    // status of the process.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun plain = Ctl(c.arguments);
        EXPECT_EQ(plain.status, c.status);
        EXPECT_TRUE(plain.out.isEmpty());
        EXPECT_FALSE(plain.err.isEmpty());
        const CtlRun json = Ctl(c.arguments + QStringList{"--json"});
        EXPECT_EQ(json.status, c.status);
        EXPECT_EQ(Json(json)["kind"].toString(), c.kind);
        EXPECT_EQ(Json(json)["exitStatus"].toInt(), c.status);
    }
}

}  // namespace
