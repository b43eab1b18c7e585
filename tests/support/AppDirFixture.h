#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

// A test in a fresh start-up folder of its own, with `folders` made in it.
class AppDirFixture : public ::testing::Test {
protected:
    explicit AppDirFixture(QStringList folders = {}) : folders_(std::move(folders)) {}

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        appDir = folder.path() + QLatin1Char('/');
        for (const QString& name : folders_) ASSERT_TRUE(QDir(appDir).mkpath(name));
    }

    QTemporaryDir folder;
    QString appDir;  // ends in a separator

private:
    QStringList folders_;
};
