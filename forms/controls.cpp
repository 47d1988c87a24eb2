/*
 * Sets up the menu's basic TwipControl-based controls: a sunken panel whose child client widget
 * fills the area inside its frame, draws a highlighted frame under keyboard focus and passes wheel
 * turns on as a signal; a wrapping plain-text label; and a button that never acts as a dialog's
 * default.
 */
#include "forms/controls.h"

#include "forms/accessibility.h"

#include <QPainter>
#include <QWheelEvent>
#include <qdrawutil.h>

namespace forms {

PictureBox::PictureBox(QWidget* parent)
    : TwipControl<QFrame>(parent)
    , m_client(new QWidget(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    m_client->setObjectName(QStringLiteral("client"));
    // Repeated calls register nothing new; the panel is read as a list once an ImageArray is a
    // direct child of the client.
    installAccessibility();
}

void PictureBox::setBackgroundColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

float PictureBox::scaleHeight() const {
    return pixelsToTwips(m_client->height());
}

void PictureBox::twipGeometryChanged() {
    // Keeping the client inside contentsRect leaves the 2-pixel frame outside it, so scaleHeight
    // counts only the inner height.
    m_client->setGeometry(contentsRect());
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The frame is highlighted only while the box has focus and the window has seen focus move by
    // keyboard, so a mouse click alone leaves it plain.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    // The same sunken panel, shaded from the highlight colour instead of the face colour.
    const QColor highlight = palette().color(QPalette::Highlight);
    QPalette shades = palette();
    shades.setColor(QPalette::Light, highlight.lighter(140));
    shades.setColor(QPalette::Dark, highlight.darker(140));
    QPainter painter(this);
    qDrawShadePanel(&painter, frameRect(), shades, true, lineWidth());
}

void PictureBox::wheelEvent(QWheelEvent* event) {
    // Only the vertical part is sent, in eighths of a degree (120 for a common wheel notch);
    // accepting keeps the parent from scrolling too.
    emit wheeled(event->angleDelta().y());
    event->accept();
}

Label::Label(QWidget* parent)
    : TwipControl<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(false);
}

void Label::setTextColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void Label::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : TwipControl<QPushButton>(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
}

} // namespace forms
