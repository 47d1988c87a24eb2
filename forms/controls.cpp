#include "forms/controls.h"

namespace forms {

PictureBox::PictureBox(QWidget* parent)
    : TwipControl<QFrame>(parent)
    , m_client(new QWidget(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    m_client->setObjectName(QStringLiteral("client"));
}

void PictureBox::setBackgroundColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void PictureBox::twipGeometryChanged() {
    m_client->setGeometry(contentsRect());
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
