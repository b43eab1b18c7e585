#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// Building blocks of the window: controls named (objectName) and placed at fixed positions.

constexpr int kFontPixels = 19;

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left,
                        int top, int width, int height);
QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int selected,
                     int left, int top, int width, int height);
// Report-style list: grid, whole-row selection, read-only, selection visible without focus;
// columns number, name (nameWidth, kept within nameMin..nameMax) and pages.
QTableWidget* MakeReportList(QWidget* parent, const char* name, int nameWidth, int nameMin,
                             int nameMax, int left, int top, int width, int height);
