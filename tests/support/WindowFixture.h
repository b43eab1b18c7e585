#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "AppDir.h"
#include "SerialPort.h"
#include "Ui.h"
#include "Unit1.h"

// The real window in a fresh start-up folder of its own, shown, over the port given; its
// messages, questions and dialogs go to `ui` when one is given.
class WindowFixture : public ::testing::Test {
protected:
    void StartWindow(std::unique_ptr<SerialPort> port, Ui* ui = nullptr) {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm1>(AppDirFrom(folder.path()), std::move(port));
        if (ui) form->SetUi(ui);
        form->show();
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
};
