#pragma once

#include <QDialog>

#include "RecordingImport.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The settings of 导入任意录音文件: loudness target, trimming, encoder, hum and noise. The window
// keeps what OK takes for the rest of the run; nothing is saved.
class ImportSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Shows `options`; Options() gives them back with what the controls say.
    explicit ImportSettingsDialog(const RecordingOptions& options, QWidget* parent = nullptr);
    RecordingOptions Options() const;

    QLabel* LabelImportLoudness;
    QDoubleSpinBox* SpinImportLoudness;
    QCheckBox* CheckImportTrim;
    QLabel* LabelImportEncoder;
    QComboBox* ComboImportEncoder;
    QLabel* LabelImportDehum;
    QComboBox* ComboImportDehum;
    QCheckBox* CheckImportDenoise;
    QLabel* LabelImportNote;
    QPushButton* BtnImportOk;
    QPushButton* BtnImportCancel;

private:
    RecordingOptions options_;
};
