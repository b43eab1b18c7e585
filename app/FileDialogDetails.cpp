/*
 * Puts a proxy model between a file dialog's file system model and its views, so that sizes and
 * dates follow the default QLocale and folders are typed in Chinese, then sets the column widths
 * to match. The proxy changes only displayed text; names, other roles and the types of files pass
 * through from the source model.
 */
#include "FileDialogDetails.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// The column order of QFileSystemModel.
enum Column { kName = 0, kSize = 1, kType = 2, kDate = 3 };
constexpr int kPadding = 24;  // room for the header's sort arrow and the cell margins

// Speaks the program's locale where the file system model does not.
class FileDetailsInChinese : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            // The file system model accepts only its own indexes, not the proxy's.
            const QModelIndex source = mapToSource(index);
            // A folder falls through to the source model's own text.
            if (index.column() == kSize && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == kDate)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (index.column() == kType && files->isDir(source)) return QStringLiteral("文件夹");
        }
        return QIdentityProxyModel::data(index, role);
    }
};

int TextWidth(const QHeaderView* header, const QString& text) {
    return header->fontMetrics().horizontalAdvance(text) + kPadding;
}

}  // namespace

void SetUpFileDetails(QFileDialog* dialog) {
    dialog->setProxyModel(new FileDetailsInChinese(dialog));
    auto* details = dialog->findChild<QTreeView*>();
    // A native dialog has no tree view here, hence no columns to size.
    if (!details) return;
    QHeaderView* header = details->header();
    // Two-digit month, day and hour, so that shorter dates fit as well.
    const QDateTime longest(QDate(2088, 12, 28), QTime(23, 59));
    header->resizeSection(kSize, TextWidth(header, QStringLiteral("999.99 KiB")));
    header->resizeSection(kType, TextWidth(header, QStringLiteral("WAV 音频文件")));
    header->resizeSection(kDate, TextWidth(header, QLocale().toString(longest, QLocale::ShortFormat)));
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
}
