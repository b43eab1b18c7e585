/*
 * Turns a RecordingOptions into a small form and back again. The constructor keeps a copy of the
 * options and fills the controls from them; Options() lays what the controls say over that copy.
 * The two combo boxes carry the real values as item data, so their captions can be translated
 * without touching what is read back. Options() reads the controls whether the dialog was accepted
 * or cancelled, so the caller has to look at the dialog's result first.
 */
#include "ImportSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Language.h"

namespace {

constexpr int kSettingsMargin = 12;
// What orvelctl convert --loudness takes.
constexpr double kLowestTarget = -70;
constexpr double kHighestTarget = 0;
constexpr double kTargetStep = 0.5;
// 0 means no hum removal and is shown as Off. It has to stay first, because index 0 is the
// fallback for a frequency that is not listed.
constexpr int kHumFrequencies[] = {0, 50, 60};

// Returns the widget under its own type, so that creating, naming and storing it fit in one
// expression.
template <typename W>
W* Setting(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

ImportSettingsDialog::ImportSettingsDialog(const RecordingOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("ImportSettingsDialog"));
    setWindowTitle(Say(TextOf("ImportSettings", "Import settings")));
    if (parent) setFont(parent->font());  // a dialog is a window of its own: it inherits no font

    LabelImportLoudness = Setting(new QLabel(Say(TextOf("ImportSettings", "Loudness target")), this), "LabelImportLoudness");
    SpinImportLoudness = Setting(new QDoubleSpinBox(this), "SpinImportLoudness");
    // Range and decimals go in before the value: a new QDoubleSpinBox runs from 0 to 99.99 and
    // would turn a target of -16 into 0.
    SpinImportLoudness->setRange(kLowestTarget, kHighestTarget);
    SpinImportLoudness->setDecimals(1);
    SpinImportLoudness->setSingleStep(kTargetStep);
    SpinImportLoudness->setSuffix(QStringLiteral(" LUFS"));
    // The box clamps to its range, so -75 is shown as -70, and -70 is what Options() gives back.
    SpinImportLoudness->setValue(options.level.loudness);
    CheckImportTrim = Setting(new QCheckBox(Say(TextOf("ImportSettings", "Trim the silence at both ends")), this),
                            "CheckImportTrim");
    CheckImportTrim->setChecked(options.trim);
    LabelImportEncoder = Setting(new QLabel(Say(TextOf("ImportSettings", "Encoder")), this), "LabelImportEncoder");
    ComboImportEncoder = Setting(new QComboBox(this), "ComboImportEncoder");
    ComboImportEncoder->addItem(Say(TextOf("ImportSettings", "Search (closer to the recording)")),
                                static_cast<int>(AdpcmEncoderKind::kSearch));
    ComboImportEncoder->addItem(Say(TextOf("ImportSettings", "Standard")),
                                static_cast<int>(AdpcmEncoderKind::kStandard));
    // Selected by the stored value rather than by position, so the items can change places.
    ComboImportEncoder->setCurrentIndex(ComboImportEncoder->findData(static_cast<int>(options.encoder)));
    LabelImportDehum = Setting(new QLabel(Say(TextOf("ImportSettings", "Remove mains hum")), this), "LabelImportDehum");
    ComboImportDehum = Setting(new QComboBox(this), "ComboImportDehum");
    for (int hz : kHumFrequencies)
        ComboImportDehum->addItem(hz == 0 ? Say(TextOf("ImportSettings", "Off"))
                                          : Say(TextOf("ImportSettings", "%1 Hz").Arg(hz)),
                                  hz);
    // findData() gives -1 for an unlisted frequency: 55 ends up at index 0, Off, and Options()
    // then returns 0.
    ComboImportDehum->setCurrentIndex(qMax(0, ComboImportDehum->findData(options.dehumHz)));
    CheckImportDenoise = Setting(new QCheckBox(Say(TextOf("ImportSettings", "Reduce steady background noise")), this),
                               "CheckImportDenoise");
    CheckImportDenoise->setChecked(options.denoise);
    LabelImportNote = Setting(
        new QLabel(Say(TextOf("ImportSettings", "Kept until the program ends, saved nowhere.")), this),
        "LabelImportNote");

    auto* buttons = new QDialogButtonBox(this);
    // Our own captions: Qt's are in the language of its own catalogue, not always the user's.
    BtnImportOk = Setting(buttons->addButton(Say(TextOf("ImportSettings", "OK")), QDialogButtonBox::AcceptRole),
                        "BtnImportOk");
    BtnImportCancel = Setting(
        buttons->addButton(Say(TextOf("ImportSettings", "Cancel")), QDialogButtonBox::RejectRole), "BtnImportCancel");
    BtnImportOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(LabelImportLoudness, SpinImportLoudness);
    form->addRow(CheckImportTrim);
    form->addRow(LabelImportEncoder, ComboImportEncoder);
    form->addRow(LabelImportDehum, ComboImportDehum);
    form->addRow(CheckImportDenoise);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSettingsMargin, kSettingsMargin, kSettingsMargin, kSettingsMargin);
    layout->addLayout(form);
    layout->addWidget(LabelImportNote);
    layout->addWidget(buttons);
    // Ties the dialog to the layout's size hint, so it fits longer captions in another language
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

RecordingOptions ImportSettingsDialog::Options() const {
    // Starting from the copy lets settings without a control come back as they were given.
    RecordingOptions options = options_;
    options.level.loudness = SpinImportLoudness->value();
    options.trim = CheckImportTrim->isChecked();
    options.encoder = static_cast<AdpcmEncoderKind>(ComboImportEncoder->currentData().toInt());
    options.dehumHz = ComboImportDehum->currentData().toInt();
    options.denoise = CheckImportDenoise->isChecked();
    return options;
}
