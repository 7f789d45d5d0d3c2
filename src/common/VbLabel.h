// Captions written for the original's labels, where "&&" shows one "&" and a lone "&" marks a
// mnemonic and is not shown. The system's texts go through this so they display as designed.
#pragma once

#include <QString>

class QLabel;

namespace Vb {

// The text a label shows for a caption.
QString LabelText(const QString& caption);

// Sets a label's caption: its text becomes LabelText(caption), shown as plain text.
void SetLabelCaption(QLabel* label, const QString& caption);

}  // namespace Vb
