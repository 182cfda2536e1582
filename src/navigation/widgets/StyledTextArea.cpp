/*
 * Implements a rich text editor whose content goes in and out as RTF and whose focus events keep
 * the window's font bar pointed at it. The document's own modified flag is the edited state:
 * editing sets it, and a successful load or MarkSaved clears it. Losing the focus passes through
 * two filters before LostFocus is raised.
 */
#include "navigation/widgets/StyledTextArea.h"

#include "navigation/widgets/FontBar.h"
#include "support/RtfReader.h"
#include "support/RtfWriter.h"
#include "support/StyledText.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

StyledTextArea::StyledTextArea(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void StyledTextArea::SetFontBar(bool show)
{
    mFontBarShown = show;
    if (FontBar* bar = FontBar::ForWindow(window(), show)) {
        if (show)
            bar->Attach(this);
        else
            bar->Detach(this);
    }
}

QByteArray StyledTextArea::RTFValue() const
{
    return RtfWriter::Write(*document());
}

Status StyledTextArea::SetRTFValue(const QByteArray& rtf)
{
    // A failed read skips MarkSaved, so edits made before the call still count as unsaved.
    const Status status = RtfReader::ReadInto(*document(), rtf);
    if (status)
        MarkSaved();
    return status;
}

bool StyledTextArea::IsEdited() const
{
    return document()->isModified();
}

void StyledTextArea::MarkSaved()
{
    document()->setModified(false);
}

void StyledTextArea::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (!mFontBarShown)
        return;
    if (FontBar* bar = FontBar::ForWindow(window(), false))
        bar->SetTarget(this);
}

void StyledTextArea::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // The focus stays with the area while its window is behind another, a menu or pop-up is
    // open, or the font bar acts on it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    FontBar* bar = FontBar::ForWindow(window(), false);
    if (bar && bar->IsActing())
        return;
    // The signal below does not depend on a bar: an area without one still reports the loss.
    if (bar)
        bar->update();
    Q_EMIT LostFocus();
}

bool StyledTextArea::canInsertFromMimeData(const QMimeData* source) const
{
    // An image alone is refused, since insertFromMimeData has no branch for it.
    return source->hasHtml() || source->hasText();
}

void StyledTextArea::insertFromMimeData(const QMimeData* source)
{
    QTextCursor cursor = textCursor();
    if (source->hasHtml()) {
        // HTML is laid out in a scratch document first, with this area's default font standing in
        // where the markup names none, and only what StyledText takes from it reaches the text.
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        pasted.setHtml(source->html());
        StyledText::FromDocument(pasted).InsertAt(cursor);
    } else if (source->hasText()) {
        cursor.insertText(source->text(), currentCharFormat());
    }
    // textCursor() returned a copy, so the moved position has to be handed back.
    setTextCursor(cursor);
    ensureCursorVisible();
}
