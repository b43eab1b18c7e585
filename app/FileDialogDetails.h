#pragma once

class QFileDialog;

// Makes the detail view of one of our file dialogs readable: types and dates in Chinese
// (the file system model formats dates in the system locale and names folders in English),
// and columns wide enough for a size, a type and a date.
void SetUpFileDetails(QFileDialog* dialog);
