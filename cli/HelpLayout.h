#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

// A command's --help laid out as Qt lays it out (usage, description, the options in a column),
// but wrapped by the columns a terminal gives each character: a Chinese one takes two, and a
// line may break between two of them, never inside an ASCII word.
QString HelpLayout(const QString& usage, const QString& description, const QString& optionsHeading,
                   const QList<QCommandLineOption>& options);

// `text` broken into lines of at most `columns` terminal columns.
QStringList WrapColumns(const QString& text, int columns);
