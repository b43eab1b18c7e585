#include "Controls.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "Language.h"

namespace {

constexpr int kListBottomMargin = 4;

// Keeps a list inside its tab page: the page is lower than the layout's heights assume (the
// tab bar of a CJK font is taller), and a clipped list hides its last row and the scroll
// bar's down arrow. Position and width stay as given.
class FitToPage : public QObject {
public:
    FitToPage(QWidget* list, int height) : QObject(list), list_(list), height_(height) {
        list->parentWidget()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int room = list_->parentWidget()->height() - list_->y() - kListBottomMargin;
            list_->resize(list_->width(), qBound(0, room, height_));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* list_;
    int height_;
};

}  // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height) {
    auto* label = Place(new QLabel(text, parent), name, left, top, width, height);
    // The layout's boxes hold a line of Chinese; Latin letters reach further below the line,
    // so in another language a label takes the font's whole line, centred where it was.
    const int line = label->fontMetrics().height() + 2;  // a pixel more each side, for rounding at a scale
    if (CurrentLanguage() != Language::kChinese && line > height)
        label->setGeometry(left, top - (line - height) / 2, width, line);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left,
                        int top, int width, int height) {
    return Place(new QPushButton(text, parent), name, left, top, width, height);
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int selected,
                     int left, int top, int width, int height) {
    auto* combo = Place(new QComboBox(parent), name, left, top, width, height);
    combo->setEditable(false);  // pick from the items only
    combo->addItems(items);
    combo->setCurrentIndex(selected);
    return combo;
}

QTableWidget* MakeReportList(QWidget* parent, const char* name, int nameWidth, int nameMin,
                             int nameMax, int left, int top, int width, int height) {
    auto* list = Place(new QTableWidget(0, 3, parent), name, left, top, width, height);
    list->setHorizontalHeaderLabels(
        {Say(TextOf("Window", "File no.")), Say(TextOf("Window", "Name")), Say(TextOf("Window", "Pages"))});
    list->verticalHeader()->hide();
    list->verticalHeader()->setMinimumSectionSize(kFontPixels + 4);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(kFontPixels + 6);
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    QHeaderView* header = list->horizontalHeader();
    header->setMinimumSectionSize(20);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(0, 100);
    header->resizeSection(1, nameWidth);
    header->resizeSection(2, 100);
    header->setStretchLastSection(false);
    QObject::connect(header, &QHeaderView::sectionResized, list,
                     [header, nameMin, nameMax](int section, int, int size) {
                         if (section == 1 && (size < nameMin || size > nameMax))
                             header->resizeSection(1, qBound(nameMin, size, nameMax));
                     });
    new FitToPage(list, height);
    QPalette palette = list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);
    return list;
}

