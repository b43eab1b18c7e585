#pragma once

#include <QString>

// An image spoken from text, standing in for a recording not yet made. The mark lies beside the
// image (IMAGE.bin.placeholder), never in it: the image's format is the module's own.

// The mark's file for an image.
QString PlaceholderMarkPath(const QString& imagePath);
// Whether the image is a placeholder.
bool IsPlaceholder(const QString& imagePath);
// Marks the image as spoken from `text` in `voice`; false when the mark could not be written.
bool MarkPlaceholder(const QString& imagePath, const QString& text, const QString& voice);
// The image is a recording now: its mark goes. False when a mark stays.
bool ClearPlaceholder(const QString& imagePath);
