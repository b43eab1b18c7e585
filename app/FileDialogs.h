#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "Ui.h"

// One of the window's two file dialogs: what it is for, its defaults. Each use builds a fresh
// QFileDialog from it: a dialog kept between uses keeps its file system model, and that model
// keeps hiding the files of any folder it once listed under another command's filter (a path
// typed into the name field then never enables the Open button).
struct FileDialogKind {
    QString objectName;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::Options options;
    QString folder;        // where a request without a folder starts
    QString filter;        // "Desc(*.x)|*.x|..." until a request brings its own
};

// "Desc(*.x)|*.x|..." as Qt name filters.
QStringList NameFilters(const QString& filter);

// A dialog of `kind` set up for `request`: title, folder, filter and the offered file name.
std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogKind& kind,
                                           const FileDialogRequest& request);
