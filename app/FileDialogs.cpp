#include "Language.h"
#include "FileDialogs.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

enum Column { kName = 0, kSize = 1, kType = 2, kDate = 3 };
constexpr int kPadding = 24;  // room for the header's sort arrow and the cell margins
const QSize kDialogSize(820, 520);  // room for long paths and the file details

// Speaks the program's language where the file system model does not.
class FileDetailsInLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kSize && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == kDate)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (index.column() == kType && files->isDir(source)) return Say(TextOf("FileDialog", "Folder"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

int TextWidth(const QHeaderView* header, const QString& text) {
    return header->fontMetrics().horizontalAdvance(text) + kPadding;
}

// Makes the detail view readable: types and dates in the program's language (the file system
// model formats dates in the system locale and names folders in English), and columns wide
// enough for a size, a type and a date.
void SetUpFileDetails(QFileDialog* dialog) {
    dialog->setProxyModel(new FileDetailsInLanguage(dialog));
    auto* details = dialog->findChild<QTreeView*>();
    if (!details) return;
    QHeaderView* header = details->header();
    const QDateTime longest(QDate(2088, 12, 28), QTime(23, 59));
    header->resizeSection(kSize, TextWidth(header, QStringLiteral("999.99 KiB")));
    header->resizeSection(kType, TextWidth(header, Say(TextOf("FileDialog", "WAV audio"))));
    header->resizeSection(kDate, TextWidth(header, QLocale().toString(longest, QLocale::ShortFormat)));
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
}

}  // namespace

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");  // also names without a dot
        QString description = parts[i];
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')'))) description.truncate(open);
        filters << description + QStringLiteral("(") + pattern + QStringLiteral(")");
    }
    return filters;
}

std::unique_ptr<QFileDialog> NewFileDialog(QWidget* parent, const FileDialogKind& kind,
                                           const FileDialogRequest& request) {
    // Folder and filters go in before the dialog lists anything.
    auto dialog = std::make_unique<QFileDialog>(
        parent, Say(request.title), request.folder.isEmpty() ? kind.folder : request.folder);
    dialog->setObjectName(kind.objectName);
    // Qt's own dialogs, so they speak the window's language on every platform.
    dialog->setOptions(kind.options | QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(kind.acceptMode);
    dialog->setFileMode(kind.acceptMode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                    : QFileDialog::AnyFile);
    dialog->setNameFilters(NameFilters(request.filter.IsEmpty() ? kind.filter : Say(request.filter)));
    dialog->setSizeGripEnabled(true);
    dialog->resize(kDialogSize);
    SetUpFileDetails(dialog.get());
    if (!request.fileName.isEmpty()) dialog->selectFile(request.fileName);
    return dialog;
}
