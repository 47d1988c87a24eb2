#pragma once

#include "forms/twips.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace forms {

// A panel with a background colour and a thin sunken border. Children go into client(), which
// covers the area inside the border: they are positioned from its corner and clipped to it.
class PictureBox : public TwipControl<QFrame> {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QWidget* client() const { return m_client; }
    void setBackgroundColor(const QColor& color);

protected:
    void twipGeometryChanged() override;

private:
    QWidget* m_client;
};

// A caption with a transparent background that wraps at word boundaries and is cut off at its
// own height. Captions come from menu files, so they are always shown as plain text.
class Label : public TwipControl<QLabel> {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    void setTextColor(const QColor& color);
    void setBold(bool bold);
    bool isBold() const { return font().bold(); }
};

// A push button that is never the window's default: Enter and Escape do not press it.
class CommandButton : public TwipControl<QPushButton> {
    Q_OBJECT
public:
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);
};

} // namespace forms
