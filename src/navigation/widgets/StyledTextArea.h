#pragma once

#include "support/Result.h"

#include <QTextEdit>

class FontBar;

// A styled, multi-line text area with the window's font bar. Raises LostFocus when the focus
// really moves elsewhere: not when the window goes to the back, a pop-up opens, or the font bar
// is used. Pasted and dropped text keeps only what the RTF codec keeps, so what is shown is
// what is saved.
class StyledTextArea : public QTextEdit
{
    Q_OBJECT

public:
    explicit StyledTextArea(QWidget* parent = nullptr);

    // Binds the area to its window's font bar (shown while an area is bound) or lets it go.
    void SetFontBar(bool show);
    bool FontBarShown() const { return mFontBarShown; }

    // The whole text as RTF; the same text and attributes give the same bytes.
    QByteArray RTFValue() const;
    // Replaces the text; a failure leaves the area as it was. Either way the area counts as
    // unedited afterwards only when the text was replaced.
    Status SetRTFValue(const QByteArray& rtf);
    // Whether the text or its attributes changed since it was last set or marked saved.
    bool IsEdited() const;
    void MarkSaved();

Q_SIGNALS:
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool mFontBarShown = false;
};
