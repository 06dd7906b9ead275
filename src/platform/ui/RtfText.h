#pragma once
// The text of a rich-text (RTF) value and a minimal RTF document for a text, for columns that
// other programs write as RTF: edited here as plain text, written back as RTF only when changed.

#include <QString>

namespace mv {

/// Whether `value` is an RTF document ("{\rtf" at its start, blanks allowed before).
bool isRtf(const QString& value);
/// The document's text: paragraphs as line breaks, escapes and \u characters decoded, font and
/// colour tables, pictures and other hidden groups left out. Not RTF: the value itself.
QString rtfToPlainText(const QString& value);
/// A minimal document holding `text` (line breaks as paragraphs, other characters escaped).
QString plainTextToRtf(const QString& text);

} // namespace mv
